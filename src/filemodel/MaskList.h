#pragma once
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// The mask language of the "Mask" field, favourites, scripts and the include/exclude dialogs.
// A mask list is ";"-separated; "~" in front of a mask makes it an exclusion; a folder part may be
// written with "/" or "\" (job files made on Windows use "\") and is held with "/".
// A mask written in double quotes ("a;b.txt", a quote inside doubled) is one file name taken as it
// stands: its ";", "*", "?", "\", leading "." and letter case all count as written, so a name the
// file manager or a drop hands over selects that file and no other. Only a piece that is wholly
// such a quoted name (after an optional "~") is read this way; any other quote is an ordinary
// character, as it always was.

// Per mask: kMaskAnyLevel when its folder part may lie at any depth below the start folder;
// kMaskQuotedName when it is a quoted name (its file part then holds the name as MaskMatchName
// gives it behind one mark, "~" for an exclusion and a quote for an inclusion, and it has no folder
// part).
using MaskLevelArray = std::vector<uint16_t>;
constexpr uint16_t kMaskAnyLevel = 1;
constexpr uint16_t kMaskQuotedName = 2;

// The separator of folder masks and relative folders.
constexpr wxChar MaskFolderSeparator = wxT('/');

// The pieces of a mask text as written, split at each ";" outside a quoted name; N separators give
// N + 1 pieces (so a trailing ";" gives an empty last piece, and "" gives one empty piece).
wxArrayString SplitMaskPieces(const wxString& maskText);
// Whether the piece is wholly one quoted name, and that name with its doubled quotes made single.
bool ReadQuotedMaskName(const wxString& piece, wxString& name);
// The mask that selects exactly the file of this name: the name in double quotes, each quote in it
// doubled.
wxString QuoteMaskName(const wxString& name);

// Appends the masks of the text to the three parallel arrays, one entry per mask.
void ParseMaskList(const wxString& maskText, wxArrayString& fileMasks, wxArrayString& dirMasks,
                   MaskLevelArray& levelFlags);

// "readme" becomes "readme." and ".txt" becomes "*.txt"; anything else is kept as written.
wxString NormalizeFileMask(const wxString& mask);
void AddFileMask(wxArrayString& masks, const wxString& mask);

// name: the file's name as mask matching sees it (see MaskMatchName);
// relativeFolder: "/" for the start folder itself, "/a/b/" for a file in start/a/b.
bool MatchMaskList(const wxString& name, const wxString& relativeFolder, const wxArrayString& fileMasks,
                   const wxArrayString& dirMasks, const MaskLevelArray& levelFlags);
bool MatchMask(const wxString& name, const wxString& fileMask, const wxString& relativeFolder,
               const wxString& dirMask, bool anyLevel);

// "*" matches any run of characters ("/" included), "?" exactly one; the whole text must match.
bool WildcardMatch(const wxString& mask, const wxString& text, bool caseSensitive);

// A name without a dot is matched as if it ended in one, so that the mask "readme" (held as
// "readme.") selects README and "*.*" selects every file.
wxString MaskMatchName(const wxString& name);

// Whether a folder mask could match the relative folder ("/a/b/") of the given folder or of any
// folder below it: the walk may skip a folder only when no such mask could select a file there.
bool FolderMaskMayMatchWithin(const wxString& dirMask, const wxString& relativeFolder);
