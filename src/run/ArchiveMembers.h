#pragma once
#include <cstdint>

#include <wx/string.h>

class CFileArray;
class CFileFilter;
class CRunReporter;

// Appends the members of the reporter's archives that the masks and the filter let through to
// files, after what is there, archive by archive in each archive's order. Folder entries are
// dropped; a member's folder text for the masks is "/" at the top of its archive and "/dir/"
// below, as for the files of a walk. Returns the sum of the members' sizes.
uint64_t AddArchiveMembers(CRunReporter& reporter, const wxString& masks, CFileArray& files, const CFileFilter* filter);
