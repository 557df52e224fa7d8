// Reads an XML file into the toolkit's node tree in time linear in the file: the toolkit's own
// loader joins the text of an element piece by piece, copying all of it again for each piece, and
// a text of many lines or character references comes in thousands of pieces (a 20 MB search text
// took minutes). Here each run of text is collected once and becomes one text node.
#pragma once

#include <wx/string.h>

class wxXmlDocument;

// Replaces doc's root by the file's elements, attributes and text (CDATA sections as text;
// comments and processing instructions are left out). The file's own declaration names its
// encoding (UTF-8 without one); single-byte encodings the parser does not know are read through
// the toolkit's converters. False, doc untouched, when the file cannot be read or is not
// well-formed XML.
bool ReadXmlTree(const wxString& path, wxXmlDocument& doc);
