// The job files' XML reader: the tree it builds is the one the toolkit's loader would build for
// what the job files use (elements, attributes in order, text with its references resolved),
// in any encoding the file declares.
#include "run/XmlTreeReader.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "RunTestSupport.h"
#include "run/ScriptFile.h"

namespace {

// The element's name, its attributes and its text, then its child elements in brackets.
wxString Outline(const wxXmlNode* element)
{
    wxString out = element->GetName();
    for (const wxXmlAttribute* a = element->GetAttributes(); a; a = a->GetNext())
        out << " " << a->GetName() << "=" << a->GetValue();
    const wxString text = GetElementText(element);
    if (!text.empty())
        out << " '" << text << "'";
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_ELEMENT_NODE)
            out << " [" << Outline(child) << "]";
    }
    return out;
}

} // namespace

TEST(XmlTreeReader, BuildsTheTreeTheJobFilesNeed)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* outline; // null: not read
    } cases[] = {
        {"plain", "<a x=\"1\" y=\"2\"><b>t&amp;u&#13;&#10;v</b><c/></a>", "a x=1 y=2 [b 't&u\r\nv'] [c]"},
        {"comment and CDATA", "<a><b>1<!-- no -->2<![CDATA[<3>]]></b></a>", "a [b '12<3>']"},
        {"whitespace is text", "<?xml version=\"1.0\"?>\n<a>\n  <b> </b>\n</a>\n", "a '\n  \n' [b ' ']"},
        {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xc3\xa9</a>", "a 'caf\xc3\xa9'"},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>", "a 'caf\xc3\xa9'"},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80 5</a>",
         "a '\xe2\x82\xac 5'"},
        {"utf-16", std::string("\xff\xfe<\0a\0>\0z\0<\0/\0a\0>\0", 18), "a 'z'"},
        {"not closed", "<a><b></a>", nullptr},
        {"two roots", "<a/><b/>", nullptr},
        {"control character", "<a>\x0c</a>", nullptr},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>", nullptr},
        {"empty", "", nullptr},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = dir.File("doc.xml");
        std::ofstream(path.ToStdString(), std::ios::binary | std::ios::trunc) << c.bytes;
        wxXmlDocument doc;
        const bool read = ReadXmlTree(path, doc);
        EXPECT_EQ(read, c.outline != nullptr);
        if (read && c.outline) {
            ASSERT_TRUE(doc.GetRoot());
            EXPECT_EQ(Outline(doc.GetRoot()), wxString::FromUTF8(c.outline));
        }
        if (!read) {
            EXPECT_FALSE(doc.IsOk()) << "nothing is left in the document";
        }
    }
    wxXmlDocument doc;
    EXPECT_FALSE(ReadXmlTree(dir.File("missing.xml"), doc));
}
