/*
 * Stores a file set and converts it to and from its XML element. Texts and the filter travel as
 * child elements, switches and sort order as attributes. Writing leaves out switches that are off,
 * and reading changes only what it finds, so a switch that is already on stays on when an element
 * saved with it off is read. Reading into a new object avoids mixing old and new values.
 */
#include "run/FileListInfo.h"

#include <climits>

#include <wx/xml/xml.h>

#include "run/ScriptFile.h"
#include "run/SearchOptions.h"

void CFileListInfo::Set(const wxString& newPath, const wxString& newMask, bool subfolders, bool archives,
                        const CFileFilter& newFilter, int32_t newSortKey, bool ascending)
{
    path = newPath;
    mask = newMask;
    searchSubfolders = subfolders;
    searchArchives = archives;
    filter = newFilter;
    sortKey = newSortKey;
    sortAscending = ascending;
}

bool CFileListInfo::ReadXml(const wxXmlNode* element)
{
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        // Text and comment nodes can stand between the elements.
        if (child->GetType() != wxXML_ELEMENT_NODE) continue;
        const wxString& name = child->GetName();
        if (name == "path") path = GetScriptText(child);
        else if (name == "mask") mask = GetScriptText(child);
        else if (name == "filter") filter.ReadXml(child);
    }
    // Built once before the loop, by the same calls WriteXml uses, so both sides agree on the
    // spelling.
    const wxString subdirName = MakeXmlName(OptionKeys::SearchSubdir);
    const wxString archivesName = MakeXmlName("Search Archives");
    const wxString sortName = MakeXmlName(OptionKeys::SortFileNames);
    const wxString ascendingName = MakeXmlName(OptionKeys::SortAscending);
    for (const wxXmlAttribute* a = element->GetAttributes(); a; a = a->GetNext()) {
        const wxString& name = a->GetName();
        const long value = ParseAttributeLong(a->GetValue());
        // Any nonzero number turns a switch on. The sort key is clamped because long can be wider
        // than 32 bits: a plain cast could turn 4294967296 into 0, a different key.
        if (name == subdirName) searchSubfolders = value != 0;
        else if (name == archivesName) searchArchives = value != 0;
        else if (name == ascendingName) sortAscending = value != 0;
        else if (name == "ignored") ignored = value != 0;
        else if (name == sortName) sortKey = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    }
    return true;
}

bool CFileListInfo::WriteXml(wxXmlNode* root) const
{
    // A raw pointer until AddChild below hands the element to root, which then owns it.
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, "vm_file_list_info");
    AddScriptTextElement(element, "mask", mask);
    AddScriptTextElement(element, "path", path);
    // The filter puts itself in front of the mask.
    filter.WriteXml(element);
    if (searchSubfolders) element->AddAttribute(MakeXmlName(OptionKeys::SearchSubdir), "1");
    if (searchArchives) element->AddAttribute(MakeXmlName("Search Archives"), "1");
    // A negative key means unsorted, so the direction is left out with it; a new object that reads
    // the element keeps its default, ascending.
    if (sortKey >= 0) {
        element->AddAttribute(MakeXmlName(OptionKeys::SortFileNames), wxString::Format("%d", int(sortKey)));
        element->AddAttribute(MakeXmlName(OptionKeys::SortAscending), sortAscending ? "1" : "0");
    }
    if (ignored) element->AddAttribute("ignored", "1");
    root->AddChild(element);
    return true;
}
