// What the file tools of the library interface share: a PDF file on disk
// or on a stream opened as reader, information object and document, the
// scratch store renewed every hundred objects while objects stream from a
// reader to a writer, and output files written through a temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "velmopdf/Errors.h"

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
    // reads the catalog first when no password was accepted). Services (not
    // owned) go to the document.
    TSmartPDFDocument& MakeDocument(const TPDFEngineServices* Services);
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

// Called in a handler of EVelmoError that turns a failure into the code of
// a step: a run-time library that cannot be loaded is no fault of the file
// or the output, and goes on to the public class's boundary (901).
inline void PassOnMissingLibrary(const EVelmoError& E) {
    if (E.Kind() == ekLibraryMissing) throw;
}

// Raised by a tool that meets an object the file holds but that cannot be
// read, where a null in its place would make a file that loses what it
// held (its catalog, its pages): the output is dropped.
struct TLostObject : EVelmoError {
    TLostObject() : EVelmoError("an object of the file cannot be read", ekDamagedData) {}
};

// How writing a file through a temporary file ended.
enum class TWriteOutcome {
    Written,      // the new file took the name
    Discarded,    // Write returned false
    NotMade,      // Write raised, or the temporary file could not be made
    NotReplaced,  // written, but the new file could not take the name
};

// Writes FileName through a temporary file in its folder that takes the
// name once Write has returned true; on every other outcome no file is
// left and an old file stays as it was.
TWriteOutcome WriteThroughTemporary(const std::u16string& FileName,
                                    const std::function<bool(TStream&)>& Write);

}  // namespace velmo::filetools
