#include "run/XmlTreeReader.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/strconv.h>
#include <wx/xml/xml.h>

#include "platform/FileInfo.h"

namespace {

struct TreeBuilder {
    std::unique_ptr<wxXmlNode> root;
    // The open elements, innermost last, each with its last child so far: a child is added in
    // constant time, however many siblings came before it.
    struct Open {
        wxXmlNode* node;
        wxXmlNode* lastChild;
    };
    std::vector<Open> open;
    std::string text; // the text since the last tag, as the parser gives it (UTF-8)
    bool failed = false;

    void Add(wxXmlNode* node)
    {
        Open& parent = open.back();
        parent.node->InsertChildAfter(node, parent.lastChild);
        parent.lastChild = node;
    }
    void FlushText()
    {
        if (text.empty())
            return;
        if (!open.empty())
            Add(new wxXmlNode(wxXML_TEXT_NODE, wxString(), wxString::FromUTF8(text.data(), text.size())));
        text.clear();
    }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* tree = static_cast<TreeBuilder*>(data);
    tree->FlushText();
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, wxString::FromUTF8(name));
    // The attributes in document order, each appended after the last.
    wxXmlAttribute* last = nullptr;
    for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
        auto* attribute = new wxXmlAttribute(wxString::FromUTF8(a[0]), wxString::FromUTF8(a[1]));
        if (last)
            last->SetNext(attribute);
        else
            node->SetAttributes(attribute);
        last = attribute;
    }
    if (tree->open.empty()) {
        tree->root.reset(node);
    } else {
        tree->Add(node);
    }
    tree->open.push_back({node, nullptr});
}

void XMLCALL OnEnd(void* data, const XML_Char*)
{
    auto* tree = static_cast<TreeBuilder*>(data);
    tree->FlushText();
    tree->open.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length)
{
    auto* tree = static_cast<TreeBuilder*>(data);
    // Text outside the root element is whitespace only, and no part of the tree.
    if (!tree->open.empty())
        tree->text.append(text, size_t(length));
}

// An encoding the parser does not know itself: a table of its 256 bytes from the toolkit's
// converter, as the toolkit's own loader builds it. Multi-byte encodings are refused.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    wxCSConv conv(wxString::FromUTF8(name));
    if (!conv.IsOk())
        return XML_STATUS_ERROR;
    info->map[0] = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const char in[2] = {char(byte), 0};
        wchar_t out[4] = {0};
        info->map[byte] = conv.MB2WC(out, in, 4) == wxCONV_FAILED || out[0] == 0 ? -1 : int(out[0]);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

struct ParserCloser {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

bool ReadXmlTree(const wxString& path, wxXmlDocument& doc)
{
    const std::string bytes = PathToBytes(path);
    const int fd = bytes.empty() ? -1 : open(bytes.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::unique_ptr<XML_ParserStruct, ParserCloser> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        close(fd);
        return false;
    }
    TreeBuilder tree;
    XML_SetUserData(parser.get(), &tree);
    XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &OnText);
    XML_SetUnknownEncodingHandler(parser.get(), &OnUnknownEncoding, nullptr);

    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (XML_Parse(parser.get(), buffer.data(), int(n), n == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    close(fd);
    if (!ok || !tree.root)
        return false;
    doc.SetRoot(tree.root.release());
    return true;
}
