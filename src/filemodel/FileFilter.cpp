/*
 * Decides whether a file is dropped from a run by its write time, size and attributes, and moves
 * those criteria to and from the configuration and an XML job element. Configuration and XML text
 * pass through the same date and size parsers, which leave their target alone when the text cannot
 * be read, so a bad entry keeps the earlier value. The upper date has two forms: the last passing
 * day in stored text and at the interface, and the following midnight in memory. Each path in or
 * out must convert between them exactly once.
 */
#include "filemodel/FileFilter.h"

#include <cmath>
#include <cwchar>
#include <limits>

#include <wx/confbase.h>
#include <wx/xml/xml.h>

#include "filemodel/FileData.h"
#include "platform/CaseMap.h"

namespace {

// These strings are the stored names of the settings. TransferConfig and Update share them, so
// renaming one orphans the values already saved under it.
const wxString KeyMinDate = wxT("Min Date Filter");
const wxString KeyMaxDate = wxT("Max Date Filter");
const wxString KeyIgnore = wxT("Ignore Attributes");
const wxString KeySkip = wxT("Skip Files Mask");
const wxString KeyReverse = wxT("Reverse Filters");
const wxString KeyMaxSize = wxT("Max Size Filter");
const wxString KeyMinSize = wxT("Min Size Filter");

// An invalid time lies before every valid one, as in the date sort.
int64_t TimeKey(const wxDateTime& time)
{
    // The validity check comes first because an invalid wxDateTime has no usable value to read.
    return time.IsValid() ? time.GetValue().GetValue() : std::numeric_limits<int64_t>::min();
}

// Two unset dates are equal, and a set one differs from an unset one. Valid dates are compared to
// the exact moment, so both sides must be midnights to compare as days.
bool SameDate(const wxDateTime& a, const wxDateTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid();
    return a == b;
}

// The before-date is held as the midnight that ends the last passing day. Calendar arithmetic
// keeps it a midnight on the days a clock change makes 23 or 25 hours long.
wxDateTime DayAfter(const wxDateTime& date)
{
    return date.IsValid() ? date + wxDateSpan::Day() : date;
}

// Undoes DayAfter, giving back the day the user entered: a bound at midnight starting the 11th
// becomes the 10th.
wxDateTime DayBefore(const wxDateTime& date)
{
    return date.IsValid() ? date - wxDateSpan::Day() : date;
}

// An unset date is stored as empty text, which ParseFilterDate refuses when it is read back.
wxString FormatOrEmpty(const wxDateTime& date)
{
    return date.IsValid() ? FormatFilterDate(date) : wxString();
}

// The toolkit's free-form parser; text that does not parse gives false.
bool ParseFilterDate(const wxString& text, wxDateTime& date)
{
    wxDateTime parsed;
    wxString::const_iterator end;
    // The end position is not examined, so text after a recognised date is accepted.
    if (text.empty() || !parsed.ParseDate(text, &end))
        return false;
    // Midnight is required: the bounds are compared as moments, and DayAfter must land on the
    // start of a day.
    date = parsed.ResetTime();
    return true;
}

// Sizes come from job files that anyone may have written: a negative, huge or non-numeric value
// must not turn into undefined behaviour.
uint64_t ClampSize(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    // This is 2^64, the first double too large for the result. The largest uint64_t itself is not
    // representable as a double and would round up to it.
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    // The fraction is cut off, so 0.5 becomes 0, which the filter takes as no bound.
    return static_cast<uint64_t>(value);
}

// An exact integer first, so that sizes above 2^53 keep every digit; otherwise a floating-point
// text such as "1024.000000" or "1.5e+06".
bool ParseSize(const wxString& text, uint64_t& size)
{
    // Trim changes its string in place, hence the copy.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    wxULongLong_t exact = 0;
    // Signs are kept away from the integer conversion, which could wrap a negative number into a
    // huge one. "-5" goes on to the floating-point branch and is clamped to 0; a digit string too
    // long for 64 bits also ends there and becomes the maximum.
    const bool digitsOnly =
        !trimmed.empty() && trimmed.find_first_not_of(wxT("0123456789")) == wxString::npos;
    if (digitsOnly && trimmed.ToULongLong(&exact, 10)) {
        size = exact;
        return true;
    }
    double value = 0;
    if (!trimmed.ToCDouble(&value))
        return false;
    size = ClampSize(value);
    return true;
}

// Sizes are written as exact integers: the configuration's own floating-point form keeps only
// six digits and would change 1234567 into 1234570.
wxString SizeText(uint64_t size)
{
    return wxString::Format(wxT("%llu"), static_cast<unsigned long long>(size));
}

void ReadSize(wxConfigBase* config, const wxString& key, uint64_t& size)
{
    wxString text;
    if (config->Read(key, &text))
        ParseSize(text, size);
}

wxString NodeText(const wxXmlNode* node)
{
    return node->GetNodeContent();
}

// Puts the child before its siblings, so elements appear in the reverse of the order in which they
// are added. The parent owns the child from here on.
void PrependChild(wxXmlNode* parent, wxXmlNode* child)
{
    if (parent->GetChildren())
        parent->InsertChild(child, parent->GetChildren());
    else
        parent->AddChild(child);
}

void PrependTextElement(wxXmlNode* parent, const wxString& name, const wxString& value)
{
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), value));
    PrependChild(parent, element);
}

// Integer attribute values as the C library reads them: the leading number, else 0.
long AttributeNumber(const wxString& text)
{
    const wxChar* start = text.wx_str();
    return std::wcstol(start, nullptr, 10);
}

} // namespace

// Date, size and attributes are tested independently, and one hit is enough to drop the file. A
// size bound of 0 means no bound.
bool CFileFilter::IsFilteredOut(const CFileData& file) const
{
    const int64_t written = TimeKey(file.lastWriteTime);
    const bool hasAfter = afterDate.IsValid();
    const bool hasBefore = beforeDate.IsValid();
    if (!reverse) {
        // The before bound is the first moment of the following day, so a file written exactly
        // then is already outside the range.
        if ((hasAfter && TimeKey(afterDate) > written) || (hasBefore && TimeKey(beforeDate) <= written))
            return true;
        // Both size limits pass: with 1024 and 2048, files of exactly those sizes stay.
        if ((minSize != 0 && minSize > file.size) || (maxSize != 0 && maxSize < file.size))
            return true;
    } else {
        // Reverse mode drops what lies strictly inside the range, so a file exactly on a bound
        // stays. The leading check matters: with neither date set the other two conditions hold
        // for every file, and all would be dropped. The size test below follows the same pattern.
        if ((hasAfter || hasBefore) && (!hasAfter || written > TimeKey(afterDate)) &&
            (!hasBefore || written < TimeKey(beforeDate)))
            return true;
        if ((minSize != 0 || maxSize != 0) && (minSize == 0 || file.size > minSize) &&
            (maxSize == 0 || file.size < maxSize))
            return true;
    }
    // With every tested attribute ignored there is nothing to compare. Without this exit the
    // masked value would be 0, and a skipBits of 0 would drop every file in normal mode.
    if ((ignoreBits & TestedBits) == TestedBits)
        return false;
    const uint32_t tested = file.attributes & ~ignoreBits & TestedBits;
    // The whole remaining pattern must equal skipBits; sharing one bit is not enough. With
    // skipBits 0, normal mode drops files that have none of the tested attributes, and reverse
    // mode keeps just those.
    return reverse ? tested != skipBits : tested == skipBits;
}

// reverse and skipBits do not count: without a bound or a tested attribute, IsFilteredOut lets
// every file through whatever they hold.
bool CFileFilter::IsActive() const
{
    return afterDate.IsValid() || beforeDate.IsValid() || ignoreBits != TestedBits || minSize != 0 ||
           maxSize != 0;
}

void CFileFilter::TransferConfig(wxConfigBase* config, bool write)
{
    if (write) {
        config->Write(KeyMinDate, FormatOrEmpty(afterDate));
        config->Write(KeyMaxDate, FormatOrEmpty(DayBefore(beforeDate)));
        config->Write(KeyIgnore, static_cast<long>(ignoreBits));
        config->Write(KeySkip, static_cast<long>(skipBits));
        config->Write(KeyReverse, reverse != 0);
        config->Write(KeyMaxSize, SizeText(maxSize));
        config->Write(KeyMinSize, SizeText(minSize));
        return;
    }
    // A missing key keeps the current value, except for reverse, which falls back to false.
    wxString text;
    if (config->Read(KeyMinDate, &text))
        ParseFilterDate(text, afterDate);
    if (config->Read(KeyMaxDate, &text)) {
        wxDateTime date;
        if (ParseFilterDate(text, date))
            beforeDate = DayAfter(date);
    }
    ignoreBits = static_cast<uint32_t>(config->ReadLong(KeyIgnore, static_cast<long>(ignoreBits)));
    skipBits = static_cast<uint32_t>(config->ReadLong(KeySkip, static_cast<long>(skipBits)));
    reverse = config->ReadBool(KeyReverse, false) ? 1 : 0;
    ReadSize(config, KeyMaxSize, maxSize);
    ReadSize(config, KeyMinSize, minSize);
}

// Stores and writes just the values that differ, and returns whether there were any. The before
// argument is the last passing day, not the bound held in memory; ignoreBits is left as it is.
bool CFileFilter::Update(wxConfigBase* config, const wxDateTime& after, const wxDateTime& before,
                         uint32_t skip, bool reverseMode, uint64_t min, uint64_t max)
{
    bool written = false;
    if (!SameDate(after, afterDate)) {
        afterDate = after;
        config->Write(KeyMinDate, FormatOrEmpty(afterDate));
        written = true;
    }
    // Compared as the day entered: an unchanged date is no change, and a date one day later
    // than the stored one is one.
    if (!SameDate(before, DayBefore(beforeDate))) {
        beforeDate = DayAfter(before);
        config->Write(KeyMaxDate, FormatOrEmpty(before));
        written = true;
    }
    if (skip != skipBits) {
        skipBits = skip;
        config->Write(KeySkip, static_cast<long>(skipBits));
        written = true;
    }
    const uint8_t newReverse = reverseMode ? 1 : 0;
    if (newReverse != reverse) {
        reverse = newReverse;
        config->Write(KeyReverse, reverse != 0);
        written = true;
    }
    if (min != minSize) {
        minSize = min;
        config->Write(KeyMinSize, SizeText(minSize));
        written = true;
    }
    if (max != maxSize) {
        maxSize = max;
        config->Write(KeyMaxSize, SizeText(maxSize));
        written = true;
    }
    return written;
}

// Merges into the filter: an absent or unreadable date or size keeps its present value. An
// attribute that is present but not numeric counts as 0. The element must not be null.
bool CFileFilter::ReadXml(const wxXmlNode* filterElement)
{
    for (const wxXmlNode* child = filterElement->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = child->GetName();
        if (name == wxT("min_date")) {
            ParseFilterDate(NodeText(child), afterDate);
        } else if (name == wxT("max_date")) {
            wxDateTime date;
            if (ParseFilterDate(NodeText(child), date))
                beforeDate = DayAfter(date);
        } else if (name == wxT("min_size")) {
            ParseSize(NodeText(child), minSize);
        } else if (name == wxT("max_size")) {
            ParseSize(NodeText(child), maxSize);
        }
    }
    for (const wxXmlAttribute* attr = filterElement->GetAttributes(); attr; attr = attr->GetNext()) {
        const wxString& name = attr->GetName();
        if (name == wxT("reverse"))
            reverse = AttributeNumber(attr->GetValue()) != 0 ? 1 : 0;
        else if (name == wxT("ignore_attributes"))
            ignoreBits = static_cast<uint32_t>(AttributeNumber(attr->GetValue()));
        else if (name == wxT("skip_files_mask"))
            skipBits = static_cast<uint32_t>(AttributeNumber(attr->GetValue()));
    }
    return true;
}

bool CFileFilter::WriteXml(wxXmlNode* parent) const
{
    // An inactive filter leaves no element at all, so reverse or skipBits set alone are not saved.
    if (!IsActive())
        return true;
    wxXmlNode* filter = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("filter"));
    PrependChild(parent, filter);
    if (afterDate.IsValid())
        PrependTextElement(filter, wxT("min_date"), FormatFilterDate(afterDate));
    if (beforeDate.IsValid())
        PrependTextElement(filter, wxT("max_date"), FormatFilterDate(DayBefore(beforeDate)));
    // 1024 is written as "1024.000000", which ParseSize reads through its floating-point branch.
    if (minSize != 0)
        PrependTextElement(filter, wxT("min_size"), wxString::FromCDouble(static_cast<double>(minSize), 6));
    if (maxSize != 0)
        PrependTextElement(filter, wxT("max_size"), wxString::FromCDouble(static_cast<double>(maxSize), 6));
    if (reverse)
        filter->AddAttribute(wxT("reverse"), wxT("1"));
    if (skipBits != 0)
        filter->AddAttribute(wxT("skip_files_mask"), wxString::Format(wxT("%d"), static_cast<int>(skipBits)));
    if (ignoreBits != TestedBits)
        filter->AddAttribute(wxT("ignore_attributes"),
                             wxString::Format(wxT("%d"), static_cast<int>(ignoreBits)));
    return true;
}

// The date must be valid; callers check before formatting.
wxString FormatFilterDate(const wxDateTime& date)
{
    return date.Format(wxT("%Y-%m-%d"));
}

// "Skip Files Mask" becomes "skip_files_mask".
wxString MakeXmlName(const wxString& key)
{
    wxString name;
    name.reserve(key.length());
    for (wxUniChar c : key) {
        const char32_t code = c.GetValue();
        name += code == U' ' ? wxT('_') : static_cast<wxChar>(ToLowerChar(code));
    }
    return name;
}

// Reads leading digits after blanks and one optional plus sign, and stops at the first other
// character. Text without such digits, a negative number included, gives 0.
uint64_t StringToULongLong(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == wxT(' ') || text[i] == wxT('\t')))
        ++i;
    if (i < text.length() && text[i] == wxT('+'))
        ++i;
    uint64_t value = 0;
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    for (; i < text.length() && text[i] >= wxT('0') && text[i] <= wxT('9'); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - wxT('0'));
        // Tests for overflow before multiplying, since the product would wrap unnoticed. At
        // 1844674407370955161 a next digit of 5 still fits exactly, while 6 exceeds the limit and
        // returns the maximum.
        if (value > (limit - digit) / 10)
            return limit;
        value = value * 10 + digit;
    }
    return value;
}
