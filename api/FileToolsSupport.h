// What the file merges and the file extraction tools share: a PDF file on
// disk or on a stream opened as reader, information object and document,
// and the scratch store renewed every hundred objects while objects stream
// from a reader to a writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"

namespace velmo::filetools {

// One input. Members are declared in the order they are made, so that they
// go in the reverse order.
struct TOpenedFile {
    std::unique_ptr<TStream> OwnStream;  // the file opened here, if any
    std::unique_ptr<TPDFByteSource> Source;
    std::unique_ptr<TSmartPDFReader> Reader;
    std::unique_ptr<TSmartPDFInfo> Info;
    std::unique_ptr<TSmartPDFDocument> Doc;

    ~TOpenedFile() {
        Doc.reset();
        Info.reset();
        Reader.reset();
        Source.reset();
        OwnStream.reset();
    }

    // The reader on the stream (which must outlive this object); false when
    // it reports a damaged file. The information object is given Password
    // before anything encrypted is read (a decoded object stream is kept),
    // and has read only the encryption dictionary.
    bool ReadStream(TStream& Stream, const std::u16string& Password = u"");
    // Opens the file for reading (others may read it too, nobody write it);
    // raises when it cannot be opened.
    void OpenFile(const std::u16string& FileName);
    // Encrypted, or encrypted in a way the handler does not know.
    bool Encrypted() const;
    // Whether the password opens the file (any password for a file that is
    // not encrypted); when it does, it is set and the catalog read.
    bool AcceptPassword(const std::u16string& Password);
    // The document on the reader, with the information object set (which
    // reads the catalog first when no password was accepted).
    TSmartPDFDocument& MakeDocument();
    bool CatalogRead = false;
};

// The scratch store of a streaming loop: a new one after every hundred
// objects.
class TScratch {
public:
    TPDFStructure* Next() {
        if (!FStore || ++FCount > kObjects) {
            FStore = std::make_unique<TPDFStructure>();
            FCount = 1;
        }
        return FStore.get();
    }

private:
    static constexpr int32_t kObjects = 100;
    std::unique_ptr<TPDFStructure> FStore;
    int32_t FCount = 0;
};

// Thrown inside a temporary file's writer to discard the file; the code is
// already set.
struct TDiscardOutput {};

}  // namespace velmo::filetools
