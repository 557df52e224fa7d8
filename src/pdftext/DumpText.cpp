// libFolioscan64: writes the text of a PDF file, one page after another with a separator between
// pages, as UTF-8 with a byte-order mark so that readers take it as UTF-8 whatever their defaults.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

void IgnorePopplerMessage(const std::string&, void*) {}

bool WriteAll(std::FILE* out, const char* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

bool DumpTextImpl(const char* pdf, const char* text, const char* separator)
{
    poppler::set_debug_error_function(IgnorePopplerMessage, nullptr);
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf));
    if (!doc || doc->is_locked())
        return false;

    // The caller created the file (privately, with a unique name); we only fill it, and never
    // create one or write through a link.
    const int fd = open(text, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(fdopen(fd, "wb"), std::fclose);
    if (!out) {
        close(fd);
        return false;
    }
    static const char bom[] = "\xEF\xBB\xBF";
    bool ok = WriteAll(out.get(), bom, 3);
    const std::string sep = separator ? separator : "";
    const int pages = doc->pages();
    for (int i = 0; ok && i < pages; ++i) {
        if (i > 0)
            ok = WriteAll(out.get(), sep.data(), sep.size());
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page)
            continue;
        const poppler::byte_array utf8 = page->text().to_utf8();
        // Poppler ends a page's text with its own form feed; the caller's separator is the one
        // page break the text may hold.
        size_t size = utf8.size();
        if (size > 0 && utf8[size - 1] == '\f')
            --size;
        ok = ok && WriteAll(out.get(), utf8.data(), size);
    }
    return std::fclose(out.release()) == 0 && ok;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DumpText(const char* pdf, const char* text,
                                                                const char* separator)
{
    if (!pdf || !text)
        return false;
    try {
        return DumpTextImpl(pdf, text, separator);
    } catch (...) {
        // Nothing thrown inside the library may reach the program.
        return false;
    }
}
