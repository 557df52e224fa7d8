#pragma once
#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

class CFileData;
class wxConfigBase;
class wxXmlNode;

// Date, size and attribute conditions a file must meet to be searched, besides the masks.
class CFileFilter {
public:
    // The attribute bits the test looks at: read-only, hidden, system, directory, archive.
    static constexpr uint32_t TestedBits = 55;

    // True when the record must be skipped.
    bool IsFilteredOut(const CFileData& file) const;
    // A date or size bound is set, or some attribute is tested. Reverse mode and the skip bits
    // alone do not count.
    bool IsActive() const;

    void TransferConfig(wxConfigBase* config, bool write);
    // Takes the values of the options sheet (the before-date as the last day that passes) and
    // writes each changed one at once; true when anything was written.
    bool Update(wxConfigBase* config, const wxDateTime& after, const wxDateTime& before, uint32_t skip,
                bool reverseMode, uint64_t min, uint64_t max);

    // Reads the "filter" element of a job file; fields it does not name stay as they are.
    bool ReadXml(const wxXmlNode* filterElement);
    // Writes the "filter" element as the parent's first child; nothing when the filter is not active.
    bool WriteXml(wxXmlNode* parent) const;

    wxDateTime afterDate;  // earliest last-write time (local midnight); invalid when not set
    wxDateTime beforeDate; // local midnight after the latest last-write day; invalid when not set
    uint64_t minSize = 0;
    uint64_t maxSize = 0;
    uint8_t reverse = 0;              // "Reverse Filters": the bounds and the pattern name what is skipped
    uint32_t skipBits = 0;            // "Skip Files Mask"
    uint32_t ignoreBits = TestedBits; // "Ignore Attributes": bits left out of the test
};

// "%Y-%m-%d" of the date in local time.
wxString FormatFilterDate(const wxDateTime& date);
// A configuration key as an XML name: lower case, every blank an "_".
wxString MakeXmlName(const wxString& key);
// The value of the text's leading decimal digits; 0 for an empty text or one that does not start
// with a number. Values beyond the 64-bit range give the largest one.
uint64_t StringToULongLong(const wxString& text);
