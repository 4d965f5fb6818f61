// The content-stream interpreter: RenderContent (the operators are in
// ContentRun*.cpp).
#include <exception>

#include "render/ContentRun.h"
#include "render/PageDevice.h"
#include "core/ScopeGuard.h"

namespace velmo {

// ---------------------------------------------------------------------------

void TPDFRenderer::RenderContent(TPDFObject* Source, std::string_view ContentOverride,
                                 TPDFIndRef* ContainerIR) {
    RunContent(Source, ContentOverride, ContainerIR);
}

void TPDFRenderer::RunContent(TPDFObject* Source, std::string_view ContentOverride,
                              TPDFIndRef* ContainerIR) {
    if (Source == nullptr) return;
    // Every nested interpretation passes the guard: a content that is being
    // interpreted already, or one nested too deeply, is skipped.
    const void* Key = Source;
    if (!FNesting->Enter(Key)) {
        if (FNesting->Depth() >= TPDFRenderNesting::MaxDepth)
            NoteRenderProblem("Content nested too deeply; skipped", ekLimit);
        else
            NoteRenderProblem("Content refers to itself; skipped");
        return;
    }
    struct TLeave {
        TPDFRenderNesting& N;
        const void* K;
        ~TLeave() { N.Leave(K); }
    } Leave{*FNesting, Key};

    TContentRun Run(*this);
    FStructure = Source->Owner();

    // Resources.
    if (auto* D = ObjAs<TPDFDictionary>(Source)) {
        if (!ContentOverride.empty()) {
            Run.Resources = Run.SubDict(D, "Resources");
            if (Run.Resources == nullptr) Run.Resources = ParentResources;
        } else {
            Run.Resources = ObjAs<TPDFDictionary>(FindInheritedValue(D, "Resources"));
        }
    } else if (auto* S = ObjAs<TPDFStream>(Source)) {
        Run.Resources = ObjAs<TPDFDictionary>(FindInheritedValue(S->FDictionary, "Resources"));
        if (Run.Resources == nullptr && S->FDictionary != nullptr) {
            const std::string Type = S->FDictionary->StringValue("Type");
            if (Type.empty() || Type == "XObject") Run.Resources = ParentResources;
        }
    }

    // Content.
    auto Decode = [&](TPDFStream* S, TPDFIndRef* Ref) {
        if (OnDecrypt) OnDecrypt(S, Ref);
        std::string T;
        {
            TOnUnwind reencrypt([&] {
                if (OnEncrypt) OnEncrypt(S, Ref);
            });
            T = S->GetDecodedStream();
        }
        if (OnEncrypt) OnEncrypt(S, Ref);
        return T;
    };
    try {
        if (auto* D = ObjAs<TPDFDictionary>(Source)) {
            if (!ContentOverride.empty()) {
                Run.Content.assign(ContentOverride);
            } else {
                TPDFObject* C = D->FindValueByKeyName("Contents", false);
                TPDFIndRef* CRef = ObjAs<TPDFIndRef>(C);
                C = Run.Resolve(C);
                if (auto* S = ObjAs<TPDFStream>(C)) {
                    Run.Content = Decode(S, CRef);
                } else if (auto* A = ObjAs<TPDFArray>(C)) {
                    for (TPDFObject* It : A->LiveItems()) {
                        TPDFIndRef* IRef = ObjAs<TPDFIndRef>(It);
                        if (auto* S = ObjAs<TPDFStream>(Run.Resolve(It))) {
                            // The first part is taken as decoded, not copied
                            // (a page's one stream in an array is the whole
                            // content).
                            std::string Part = Decode(S, IRef);
                            if (Run.Content.empty())
                                Run.Content = std::move(Part);
                            else
                                Run.Content += Part;
                            Run.Content += ' ';
                        }
                    }
                }
            }
        } else if (auto* S = ObjAs<TPDFStream>(Source)) {
            Run.Content = Decode(S, ContainerIR);
        } else if (auto* Str = ObjAs<TPDFString>(Source)) {
            Run.Content = Str->FValue;
        }
    } catch (const std::exception& E) {
        NoteRenderProblem(E, std::string("Rendering exception: ") + E.what());
        return;
    }
    Run.Text = Run.Content;

    // Start state.
    if (FUseInitialState) {
        Run.GS = FInitialState;
        FUseInitialState = false;
    }
    Run.GS.TM = Run.GS.TLM = IdentityXForm;
    Run.GS.CTM = CanvasMat;
    Run.PatternBase = CanvasMat;
    // An uncoloured cell keeps the colour it was given.
    Run.UncolouredGlyph = FCellColored;
    if (Picasso || FCanvasRecorder) {
        if (TPDFRenderCanvas* D = Device()) D->SetCurrentXForm(CanvasMat);
    }
    if (!Run.PageDevice.Ready(Run)) return;

    // A page draws its annotations too: highlights beneath the content
    // (the renderer library makes a single pass after it), the rest above.
    const bool Page = ObjAs<TPDFDictionary>(Source) != nullptr && ContentOverride.empty();
    if (Page && !Run.DrawsThroughLibrary()) DrawAnnotationsGuarded(Run, true);

    if (!FGDIPlusSettings.RenderFormFieldsOnly || FDrawingAnnot) {
        try {
            Run.Loop();
        } catch (const std::exception& E) {
            // The page's first error is kept: a later nested content does
            // not wipe it.
            NoteRenderProblem(E, std::string("Rendering exception: ") + E.what() +
                                     "\r\nToken position " + std::to_string(Run.Pos + 1));
        }
    }
    // Soft masks end with the content that set them.
    Run.Lifted.clear();
    Run.EndMasks(0);
    if (Page && FCairoPageGroup) {
        // The cairo group of a page that blends ends after the page: the
        // content's unbalanced saves end first.
        Run.IgnoredSaves = 0;
        while (!Run.States.empty()) Run.RestoreGraphicsState(false);
    }

    if (Page && (Run.DrawsThroughLibrary() || FErrorDesc.empty()) && FPageDict != nullptr &&
        FPageDict->FindValueByKeyName("Annots", false) != nullptr) {
        // The content's unbalanced saves end with it: annotations draw from
        // the page's own clip.
        Run.IgnoredSaves = 0;
        while (!Run.States.empty()) Run.RestoreGraphicsState(false);
        Run.Visible = true;
        DrawAnnotationsGuarded(Run, Run.DrawsThroughLibrary());
    }
}

void TPDFRenderer::DrawAnnotationsGuarded(TContentRun& Run, bool Before) {
    try {
        DrawAnnotations(Run, Before);
    } catch (const std::exception& E) {
        NoteRenderProblem(E, std::string("Rendering exception: ") + E.what());
    }
}

}  // namespace velmo
