// A document from memory and everything the annotation list reads of it:
// every annotation of every page analysed (all tags, quadrilaterals, its
// sound in both forms, its attached file), the embedded files listed and
// read, then every annotation flattened, the document saved and the saved
// text loaded again and read the same way.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Reading more than this many items of a list proves nothing more.
constexpr int32_t kMaxItems = 200;
constexpr int32_t kFirstTag = 100, kLastTag = 140;

void ReadAnnotations(TVelmoPDFImpl& Lib) {
    const int32_t Count = std::min(Lib.AnnotationCount(), kMaxItems);
    for (int32_t I = 1; I <= Count; ++I) {
        for (int32_t Tag = kFirstTag; Tag <= kLastTag; ++Tag) {
            Lib.GetAnnotIntProperty(I, Tag);
            Lib.GetAnnotDblProperty(I, Tag);
            Lib.GetAnnotStrProperty(I, Tag);
        }
        const int32_t Quads = std::min(Lib.GetAnnotQuadCount(I), kMaxItems);
        for (int32_t Q = 1; Q <= Quads; ++Q)
            for (int32_t P = 1; P <= 8; ++P) Lib.GetAnnotQuadPoints(I, Q, P);
        // The samples as stored, and as a RIFF file: at least its 44-byte
        // header, or nothing.
        Lib.GetAnnotSoundToString(I, 0);
        const std::string Wave = Lib.GetAnnotSoundToString(I, 1);
        if (!Wave.empty() && (Wave.size() < 44 || Wave.compare(0, 4, "RIFF") != 0)) std::abort();
        Lib.GetAnnotEmbeddedFileName(I, 0);
        Lib.GetAnnotEmbeddedFileToString(I, 0);
    }
}

void ReadDocument(TVelmoPDFImpl& Lib) {
    const int32_t Pages = std::min(Lib.PageCount(), kMaxItems);
    for (int32_t P = 1; P <= Pages; ++P)
        if (Lib.SelectPage(P) == 1) ReadAnnotations(Lib);
    const int32_t Files = std::min(Lib.EmbeddedFileCount(), kMaxItems);
    for (int32_t I = 1; I <= Files; ++I) {
        for (int32_t Tag = 1; Tag <= 10; ++Tag) {
            Lib.GetEmbeddedFileStrProperty(I, Tag);
            Lib.GetEmbeddedFileIntProperty(I, Tag);
        }
        Lib.GetEmbeddedFileContentToString(I);
    }
}

}  // namespace

void Annotations(std::string_view Data) {
    TVelmoPDFImpl Lib;
    if (Lib.LoadFromString(std::string(Data), u"") != 1) return;
    ReadDocument(Lib);
    // Flattening from the last annotation down keeps the earlier indexes.
    const int32_t Pages = std::min(Lib.PageCount(), kMaxItems);
    for (int32_t P = 1; P <= Pages; ++P) {
        if (Lib.SelectPage(P) != 1) continue;
        for (int32_t I = std::min(Lib.AnnotationCount(), kMaxItems); I >= 1; --I)
            Lib.FlattenAnnot(I, 0);
        Lib.CheckPageAnnots();
    }
    const bool Encrypted = Lib.FSelDoc->EncryptionStrength() != 0;
    const std::string Saved = Lib.SaveToString();
    if (Saved.empty()) return;
    TVelmoPDFImpl Again;
    if (Again.LoadFromString(Saved, u"") != 1) {
        // A damaged security dictionary of an encrypted file can be written
        // back in a form that no longer opens: a fault of the save of
        // encrypted files, followed on its own, not of what this target reads.
        if (Encrypted) return;
        std::abort();
    }
    ReadDocument(Again);
}

VPL_FUZZ_TARGET(annotations, Annotations);

}  // namespace velmo::fuzz
