// Where a copied or moved file goes: below the target folder, in the same subfolder it had below the
// search folder it was found in, or straight into the target folder.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The Path field's folders split at ";": an empty piece between two ";" counts, a trailing ";" adds none.
wxArrayString SplitSearchRoots(const wxString& roots);

// target + the source's folder below the first root that holds it + the source's name. A root holds a
// folder that equals it or begins with it and a "/" (so "/data" does not hold "/database"); trailing
// "/" of roots and target are ignored, and the parts are joined with exactly one "/". A source below
// no root goes straight into target.
wxString PreservedTargetPath(const wxString& source, const wxArrayString& roots, const wxString& target);

// target + "/" + the source's name.
wxString FlatTargetPath(const wxString& source, const wxString& target);
