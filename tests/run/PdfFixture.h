/*
 * Builds a small PDF in memory: first the object bodies, then the file with the byte offset of
 * each object noted as it is appended, then the xref table and trailer from those offsets. An
 * object's number is its position in the vector plus one, so the references written as text depend
 * on the push order.
 */
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// A PDF of one page per text, each drawn uncompressed, so the searched words are also plain
// bytes of the file: a replace that wrote into the PDF itself would change them.
inline std::string MakePdf(const std::vector<std::string>& pages)
{
    std::vector<std::string> objects;
    std::string kids;
    // Pages start at object 4 and take two numbers each, page then content: two pages are objects
    // 4 and 6, their contents 5 and 7.
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        // The text goes in unescaped, so it must not hold a backslash or an unbalanced
        // parenthesis.
        const std::string content = "BT /F1 12 Tf 20 50 Td (" + pages[i] + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] "
                          "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // An xref entry must be exactly 20 bytes, hence the padding and the space before the
        // newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}
