#pragma once
#include <wx/string.h>

#include "run/StringPair.h"

class CFileListInfo;
class CSearchOptions;
class wxXmlNode;

// Job files: a list of search/replace pairs and, for a favorite, its file set, as an XML
// document (root "vm_jx_script", one "vm_jx_info" per pair, then at most one
// "vm_file_list_info").

// Appends the file's pairs to pairs and, when fileSet is given, sets the fields its file set
// names. False, with nothing changed, when the file cannot be read or parsed or its root is not
// "vm_jx_script". The options are not part of a job file.
bool LoadScript(const wxString& path, CStringPairArray& pairs, CFileListInfo* fileSet,
                const CSearchOptions* options = nullptr);
// Writes the pairs in list order and the file set last. The old file is replaced only once the
// whole new document is written; on any failure it stays as it was and the result is false.
bool SaveScript(const wxString& path, const CStringPairArray& pairs, const CFileListInfo* fileSet,
                const CSearchOptions* options = nullptr);

// The texts of a job file go through this encoding before the XML writer sees them: "&" becomes
// "&#38;", CR "&#13;", LF "&#10;", and every other character XML 1.0 cannot hold "&#N;", so
// that line ends survive the parser's normalisation and control characters do not make the
// file unreadable. Decoding turns every "&#N;" back in one left-to-right pass.
wxString EncodeScriptText(const wxString& text);
wxString DecodeScriptText(const wxString& text);
// All text and CDATA children of an element, joined.
wxString GetElementText(const wxXmlNode* element);
// Appends an element named name to parent, holding text encoded as above.
wxXmlNode* AddScriptTextElement(wxXmlNode* parent, const wxString& name, const wxString& text);
// The decoded text of an element written by AddScriptTextElement.
wxString GetScriptText(const wxXmlNode* element);
// An attribute value read as the C library reads an integer: leading blanks, a sign, digits up
// to the first other character; 0 without digits.
long ParseAttributeLong(const wxString& value);

// The string-pair list file: "<application name>_strings.jxx" beside the configuration file,
// in $XDG_CONFIG_HOME/Quillmark (~/.config/Quillmark without it).
wxString GetStringPairListPath();
// Loads the list file into pairs. A file that exists but cannot be loaded is renamed to
// "<name>.bad" first, so the next save cannot destroy what it held. False when nothing was read.
bool LoadStringPairList(CStringPairArray& pairs);
// Saves pairs to the list file, creating its folder when needed.
bool SaveStringPairList(const CStringPairArray& pairs);
