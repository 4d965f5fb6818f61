// Rewrites a PDF file as a compact full file: every object renumbered
// densely from 1 in the order of its old number, generation 0, older
// revisions and free entries gone, ending with a classic cross-reference
// table (type 1) or a cross-reference stream (type 2). The file is read
// object by object through the direct-access reader and written through the
// direct-access writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TPDFObject;
class TSmartPDFLink;
class TSmartPDFReader;
class TSmartPDFInfo;
class TSmartPDFDocument;
class TSmartPDFWriter;

enum TVelmoPDFTransformResult : uint8_t { ptOkay, ptFileNotFound, ptCannotRead, ptWrongPassword };

class TVelmoPDFTransformer {
public:
    // Services (not owned, nil: none) go to the document read.
    explicit TVelmoPDFTransformer(const TPDFEngineServices* Services = nullptr);
    ~TVelmoPDFTransformer();
    TVelmoPDFTransformer(const TVelmoPDFTransformer&) = delete;
    TVelmoPDFTransformer& operator=(const TVelmoPDFTransformer&) = delete;

    // Opens the file for reading (others may read it meanwhile, not write
    // it); it stays open until the next open or the transformer's end.
    TVelmoPDFTransformResult OpenPDF(const std::u16string& FileName,
                                     const std::u16string& Password);
    // The same over a stream the caller keeps open and unchanged while the
    // transformer uses it. An exception of the reader passes to the caller.
    TVelmoPDFTransformResult OpenPDF(TStream& InputStream, const std::u16string& Password);
    // 1: classic table, 2: cross-reference stream. Options are kept; none
    // changes the output.
    void SetTransformType(int32_t TransformType, int32_t Options);
    // Writes the output through a temporary file that replaces FileName only
    // once complete. False, with nothing written, when nothing is open, the
    // file cannot be made, an object or a page of the file would be lost or
    // the trailer does not copy as a dictionary.
    // Stream errors pass to the caller. Meant to run once per open.
    bool SaveToFile(const std::u16string& FileName);
    // The output onto Target from its position; False as for SaveToFile
    // (then Target may hold a part of the output).
    bool SaveToStream(TStream& Target);

    int32_t TransformType() const { return FTransformType; }
    int32_t TransformOptions() const { return FTransformOptions; }
    // New number of each old object number (0: the number gives no object
    // in the output) up to the highest the reader indexes by number; filled
    // by the last save. Objects numbered beyond are in FarObjNumMapping.
    const std::vector<int32_t>& ObjNumMapping() const { return FObjNumMapping; }
    // Old and new number of each object kept whose old number lies beyond
    // ObjNumMapping, ascending.
    const std::vector<std::pair<int32_t, int32_t>>& FarObjNumMapping() const {
        return FFarMapping;
    }

private:
    // Releases what the last open made.
    void Clear();
    TVelmoPDFTransformResult Opened();
    // Numbers of the objects that parse, in ascending order, get 1, 2, ...
    void BuildMapping();
    // Every page the document's tree holds is among the objects kept: an
    // output that lost a page is not written.
    bool KeepsEveryPage();
    void CopyObjects(TSmartPDFWriter& Writer);
    // Every reference inside Obj (Obj included) gets the new number of its
    // target and generation 0; one to an object the output does not hold
    // becomes 0 0 R. Returns Obj.
    TPDFObject* Renumber(TPDFObject* Obj) const;
    // 0 for a number the output does not hold.
    int32_t NewNumber(int32_t OldNum) const;

    // The input file (or stream), its reader, information object and
    // document.
    std::unique_ptr<TSmartPDFLink> FLink;
    const TPDFEngineServices* FServices = nullptr;
    TSmartPDFReader* FReader = nullptr;
    TSmartPDFInfo* FInfo = nullptr;
    TSmartPDFDocument* FDoc = nullptr;
    std::string FOriginalVersion;
    // Old numbers of the objects written, ascending.
    std::vector<int32_t> FKept;
    std::vector<int32_t> FObjNumMapping;
    std::vector<std::pair<int32_t, int32_t>> FFarMapping;
    int32_t FObjectsKept = 0;
    // An object the file holds could not be read: nothing is written.
    bool FLostObject = false;
    int32_t FTransformType = 1;
    int32_t FTransformOptions = 0;
};

}  // namespace velmo
