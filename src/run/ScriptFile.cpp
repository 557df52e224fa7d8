/*
 * Turns a list of search/replace pairs into an XML file and back. Loading parses the document into
 * a tree and lets each pair element fill a new CStringPair; saving builds the tree from the pairs
 * and writes it through SafeReplace, which is committed only after a complete write. Pair texts
 * are encoded before the XML writer escapes them, so reading undoes the layers in reverse: the
 * parser first, then DecodeScriptText. The functions for the string-pair list apply the same load
 * and save to a fixed path in the user's configuration folder.
 */
#include "run/ScriptFile.h"

#include <climits>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include "filemodel/FileFilter.h"
#include "platform/SafeReplace.h"
#include "run/FileListInfo.h"
#include "run/XmlTreeReader.h"

namespace {

// Loading and saving share these names. After a change here, LoadScript would refuse existing
// files for their root name, or silently skip their pairs and file sets.
const char kRootName[] = "vm_jx_script";
const char kPairName[] = "vm_jx_info";
const char kFileSetName[] = "vm_file_list_info";

// What an XML 1.0 document cannot hold as a character.
bool IsXmlForbidden(wxUint32 c)
{
    // Tab, LF and CR are the control characters XML 1.0 allows; EncodeScriptText still encodes CR
    // and LF by its own test.
    if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
    return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

bool AttributeFlag(const wxString& value) { return ParseAttributeLong(value) != 0; }

int32_t AttributeInt(const wxString& value)
{
    const long v = ParseAttributeLong(value);
    // Clamped, because long can be wider than 32 bits: there 3000000000 gives 2147483647 instead
    // of wrapping to a negative number.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

wxString EncodeScriptText(const wxString& text)
{
    // Every line break of a long text is a reference: the digits are made here, not by a
    // formatter call apiece.
    wxString out;
    out.reserve(text.length());
    // A 32-bit value has at most ten decimal digits.
    wchar_t digits[12];
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        wxUint32 c = (*it).GetValue();
        // The ampersand must be encoded too: a text that literally reads "&#10;" is stored as
        // "&#38;#10;" and decodes to itself, not to a line feed.
        if (c == '&' || c == '\r' || c == '\n' || IsXmlForbidden(c)) {
            size_t n = 0;
            // The lowest digit comes first, so 13 is stored as 3, 1 and read out backwards below.
            // Testing at the end gives character 0 its one digit.
            do {
                digits[n++] = wchar_t('0' + c % 10);
                c /= 10;
            } while (c != 0);
            out += "&#";
            while (n > 0)
                out += digits[--n];
            out += ';';
        } else {
            out += *it;
        }
    }
    return out;
}

wxString DecodeScriptText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    const size_t n = text.length();
    size_t i = 0;
    while (i < n) {
        if (text[i] == '&' && i + 2 < n && text[i + 1] == '#') {
            size_t j = i + 2;
            unsigned long value = 0;
            // At most ten digits are taken; an eleventh stands where the semicolon is expected, so
            // such a sequence stays plain text.
            while (j < n && j - i - 2 < 10 && text[j] >= '0' && text[j] <= '9')
                value = value * 10 + (text[j++].GetValue() - '0');
            // Without a digit, without the semicolon or with too large a value, the ampersand is
            // copied as it is and the scan goes on at the next character.
            if (j > i + 2 && j < n && text[j] == ';' && value <= 0x7FFFFFFF) {
                out += wxUniChar(wxUint32(value));
                // Going on behind the semicolon keeps a decoded ampersand from forming a new
                // reference with the text after it.
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

wxString GetElementText(const wxXmlNode* element)
{
    wxString text;
    // Only direct children count; text inside nested elements is left out.
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE)
            text += child->GetContent();
    }
    return text;
}

wxXmlNode* AddScriptTextElement(wxXmlNode* parent, const wxString& name, const wxString& text)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), EncodeScriptText(text)));
    parent->AddChild(element);
    return element;
}

wxString GetScriptText(const wxXmlNode* element) { return DecodeScriptText(GetElementText(element)); }

long ParseAttributeLong(const wxString& value)
{
    const wxScopedCharBuffer narrow = value.utf8_str();
    const char* p = narrow.data();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long result = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        // Tested before multiplying, since signed overflow is undefined. With a 64-bit long,
        // 922337203685477580 may still take a final 7, which gives LONG_MAX exactly; a final 8
        // saturates.
        if (result > (LONG_MAX - digit) / 10) {
            result = LONG_MAX;
            while (*p >= '0' && *p <= '9') ++p;
            break;
        }
        result = result * 10 + digit;
    }
    // A negative number that is too large gives -LONG_MAX, one above LONG_MIN.
    return negative ? -result : result;
}

// Sets just the members the element names; the others keep their values, so the caller passes a
// newly made pair. Unknown names are ignored, and of repeated child elements the last one wins.
bool CStringPair::ReadXml(const wxXmlNode* element)
{
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE) continue;
        const wxString& name = child->GetName();
        if (name == "search_string") {
            searchText = GetScriptText(child);
        } else if (name == "replace_string") {
            replaceText = GetScriptText(child);
        } else if (name == "comment") {
            comment = GetScriptText(child);
        }
    }
    // Made once before the loop, through the same MakeXmlName calls WriteXml uses, so both sides
    // agree on the spelling.
    const wxString caseName = MakeXmlName(PairKeys::CaseSensitive);
    const wxString wordName = MakeXmlName(PairKeys::WholeWord);
    const wxString regexName = MakeXmlName(PairKeys::RegularExpression);
    const wxString whitespaceName = MakeXmlName(PairKeys::IgnoreWhitespace);
    const wxString htmlName = MakeXmlName(PairKeys::HtmlMode);
    for (const wxXmlAttribute* a = element->GetAttributes(); a; a = a->GetNext()) {
        const wxString& name = a->GetName();
        const wxString& value = a->GetValue();
        if (name == caseName) caseSensitive = AttributeFlag(value);
        else if (name == wordName) wholeWord = AttributeFlag(value);
        else if (name == regexName) regularExpression = AttributeFlag(value);
        else if (name == whitespaceName) ignoreWhitespace = AttributeFlag(value);
        else if (name == htmlName) htmlMode = AttributeFlag(value);
        else if (name == "ignored") ignored = AttributeFlag(value);
        else if (name == "repeat") repeatCount = AttributeInt(value);
        else if (name == "operation") operation = AttributeInt(value);
    }
    return true;
}

bool CStringPair::WriteXml(wxXmlNode* root) const
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, kPairName);
    if (!comment.empty()) AddScriptTextElement(element, "comment", comment);
    AddScriptTextElement(element, "search_string", searchText);
    AddScriptTextElement(element, "replace_string", replaceText);
    // A flag is written only when it differs from the value assumed here. ReadXml leaves an absent
    // attribute's member alone, so these conditions must match the initial values of a new
    // CStringPair.
    if (!caseSensitive) element->AddAttribute(MakeXmlName(PairKeys::CaseSensitive), "0");
    if (wholeWord) element->AddAttribute(MakeXmlName(PairKeys::WholeWord), "1");
    if (regularExpression) element->AddAttribute(MakeXmlName(PairKeys::RegularExpression), "1");
    if (ignoreWhitespace) element->AddAttribute(MakeXmlName(PairKeys::IgnoreWhitespace), "1");
    if (htmlMode) element->AddAttribute(MakeXmlName(PairKeys::HtmlMode), "1");
    if (ignored) element->AddAttribute("ignored", "1");
    if (repeatCount > 1) element->AddAttribute("repeat", wxString::Format("%d", int(repeatCount)));
    if (operation > 0) element->AddAttribute("operation", wxString::Format("%d", int(operation)));
    root->AddChild(element);
    return true;
}

bool LoadScript(const wxString& path, CStringPairArray& pairs, CFileListInfo* fileSet, const CSearchOptions*)
{
    // Silences wxWidgets' log messages while in scope; callers learn of a failure from the result
    // alone.
    wxLogNull quiet;
    wxXmlDocument doc;
    if (!wxFileName::FileExists(path) || !ReadXmlTree(path, doc))
        return false;
    const wxXmlNode* root = doc.GetRoot();
    if (!root || root->GetName() != kRootName) return false;
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE) continue;
        if (child->GetName() == kPairName) {
            auto pair = std::make_unique<CStringPair>();
            pair->ReadXml(child);
            pairs.push_back(std::move(pair));
        } else if (child->GetName() == kFileSetName && fileSet) {
            fileSet->ReadXml(child);
        }
    }
    // A document with the right root and no pairs counts as loaded, so LoadStringPairList does not
    // set an empty list aside as bad.
    return true;
}

bool SaveScript(const wxString& path, const CStringPairArray& pairs, const CFileListInfo* fileSet,
                const CSearchOptions*)
{
    wxLogNull quiet;
    wxXmlDocument doc;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, kRootName);
    doc.SetRoot(root);
    // A node's AddChild walks all its children first: each pair's element is made alone and put
    // after the last one, so a list of 100,000 pairs is written in time linear in its length.
    wxXmlNode maker(wxXML_ELEMENT_NODE, kRootName);
    // Null while root has no children: the first element then becomes its only child.
    wxXmlNode* last = nullptr;
    for (const auto& pair : pairs) {
        pair->WriteXml(&maker);
        wxXmlNode* element = maker.GetChildren();
        // RemoveChild detaches without deleting. It leaves maker empty, so GetChildren returns the
        // next pair's element, and keeps maker's destructor from freeing a node that root owns.
        maker.RemoveChild(element);
        root->InsertChildAfter(element, last);
        last = element;
    }
    if (fileSet) fileSet->WriteXml(root);

    SafeReplace out(path);
    if (!out.IsOpened()) return false;
    bool written = false;
    {
        // The document is written in pieces of a few bytes each: one system call apiece made a
        // list of 100,000 pairs take seconds.
        wxBufferedOutputStream buffered(out.GetStream(), 1 << 16);
        written = doc.Save(buffered, 2);
        // Up to 64 KB may still be buffered. Flushing before the status checks makes a failed last
        // write, such as on a full disk, count as a failure.
        buffered.Sync();
        written = written && buffered.IsOk() && out.GetStream().IsOk();
    }
    // The buffered stream is already destroyed here, so nothing more reaches the file's stream
    // during Discard or Commit.
    if (!written) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

wxString GetStringPairListPath()
{
    wxString configHome;
    // A relative XDG_CONFIG_HOME is treated like an unset one; otherwise the location would depend
    // on the working directory.
    if (!wxGetEnv("XDG_CONFIG_HOME", &configHome) || !wxIsAbsolutePath(configHome))
        configHome = wxGetHomeDir() + "/.config";
    // The console base of the application object: the core never reaches for the GUI one.
    const wxAppConsole* app = wxAppConsole::GetInstance();
    const wxString appName = app ? app->GetAppName() : wxString("Quillmark64");
    return configHome + "/Quillmark/" + appName + "_strings.jxx";
}

bool LoadStringPairList(CStringPairArray& pairs)
{
    const wxString path = GetStringPairListPath();
    // A missing file is no damaged one: it returns before the rename.
    if (!wxFileName::FileExists(path)) return false;
    if (LoadScript(path, pairs, nullptr)) return true;
    wxLogNull quiet;
    // The last argument allows overwriting, so a later bad file replaces an earlier ".bad".
    wxRenameFile(path, path + ".bad", true);
    return false;
}

bool SaveStringPairList(const CStringPairArray& pairs)
{
    const wxString path = GetStringPairListPath();
    const wxString dir = wxFileName(path).GetPath();
    // Creates missing parent folders as well, open to the user alone; a folder that already exists
    // keeps its permissions.
    if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL)) return false;
    return SaveScript(path, pairs, nullptr);
}
