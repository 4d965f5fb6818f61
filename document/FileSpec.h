// The file system and URL of a filespec, in either of its forms:
// a plain string holding the name, or a dictionary with /FS and /F.
#pragma once

#include <string>
#include <string_view>

#include "core/Objects.h"

namespace velmo {

class TVPLFileSpec : public TObject {
public:
    // Keeps Source when it is a dictionary or a string, else nothing. The
    // source is not owned: the caller keeps it alive while this object lives.
    explicit TVPLFileSpec(TPDFObject* Source);

    bool ValidFileSpec() const { return FSource != nullptr; }
    bool IsSimpleFileSpec() const { return ObjAs<TPDFString>(FSource) != nullptr; }
    // The /FS name of a dictionary (followed); empty otherwise.
    std::string GetFileSystem() const;
    // Dictionaries only: an existing /FS name changes in place, else /FS is
    // set to a new name.
    void SetFileSystem(std::string_view NewFileSystem);
    // A string source, or a dictionary's /F string (followed), read as a PDF
    // text string; /UF is not read.
    std::u16string GetURL() const;
    // The URL in PDFDocEncoding ('?' for characters it lacks): a string
    // source takes it; a dictionary gets /FS /URL, loses /UF, and its /F
    // string takes it (a new /F string when there is none).
    void SetURL(std::u16string_view NewURL);

    TPDFObject* Source() const { return FSource; }

private:
    TPDFObject* FSource = nullptr;
};

}  // namespace velmo
