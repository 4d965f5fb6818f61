// The form work bench/forms.sh compares with qpdf, each in a process of its
// own, through the public library class and the document's form:
//   bench_forms list <in.pdf>
//     loads the file and prints every field's full name, kind and value (as
//     qpdf --json --json-key=acroform lists them)
//   bench_forms appear <in.pdf> <out.pdf>
//     loads the file, builds every field's appearance again, sets
//     /NeedAppearances false and saves (as qpdf --generate-appearances)
// Each exits 0, or 1 when the file does not load or the save fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "document/FormBase.h"
#include "platform/files/WideFile.h"

namespace {

std::u16string Name(const char* File) { return velmo::FileSystemNameToWide(File); }

velmo::TPDFFormBase* LoadForm(velmo::TVelmoPDFImpl& L, const char* File) {
    if (L.LoadFromFile(Name(File), u"") != 1) return nullptr;
    if (!L.FSelDoc->HasFormData()) return nullptr;
    return L.FSelDoc->AcroForm();
}

int List(const char* File) {
    velmo::TVelmoPDFImpl L;
    velmo::TPDFFormBase* Form = LoadForm(L, File);
    if (!Form) return 1;
    std::string Out;
    for (int32_t I = 0; I < Form->GetCount(); ++I) {
        velmo::TPDFFieldBase* F = Form->GetField(I);
        Out += velmo::WideToUTF8(F->GetTitle());
        Out += '\t';
        Out += std::to_string(int(F->GetFieldType()));
        Out += '\t';
        Out += velmo::WideToUTF8(F->GetValue());
        Out += '\n';
    }
    std::fwrite(Out.data(), 1, Out.size(), stdout);
    return 0;
}

int Appear(const char* File, const char* Out) {
    velmo::TVelmoPDFImpl L;
    velmo::TPDFFormBase* Form = LoadForm(L, File);
    if (!Form) return 1;
    for (int32_t I = 0; I < Form->GetCount(); ++I) Form->GetField(I)->UpdateAppearanceStream(false);
    Form->NeedAppearances(false);
    return L.SaveToFile(Name(Out)) == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "appear") == 0) return Appear(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_forms list <in.pdf> | appear <in.pdf> <out.pdf>\n");
    return 2;
}
