// The HTML5 model: a page whose script draws the canvas's paths with the 2D
// context of a canvas element. Only path construction and plain fill and
// stroke colours are written; everything else draws nothing in this model.
#include <string_view>

#include "core/StringHelpers.h"
#include "render/DeviceCoords.h"
#include "render/Picasso.h"

namespace velmo {

namespace {

constexpr std::string_view kHTML5Head =
    "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
    "function KorbexPDFLibraryDraw() {\r\n"
    "  var canvas = document.getElementById(\"VPLCanvas\");\r\n"
    "  if (canvas.getContext) {\r\n"
    "    var ctx = canvas.getContext(\"2d\");\r\n";

}  // namespace

THTML5PicassoDevice* TPDFPicasso::HTML5Device() const {
    return Model() == pmHTML5 ? static_cast<THTML5PicassoDevice*>(FDevice.get()) : nullptr;
}

void TPDFPicasso::UseHTML5Model(TStream* Target) {
    ChooseDevice(pmHTML5);
    HTML5Device()->SetTarget(Target);
    HTML5Write(std::string(kHTML5Head));
}

void TPDFPicasso::FinishHTML5(int32_t Width, int32_t Height) {
    HTML5Write(
        "  }\r\n"
        "}\r\n"
        "</script>\r\n"
        "</head><body onload=\"KorbexPDFLibraryDraw()\">\r\n"
        "<canvas id=\"VPLCanvas\" width=\"" +
        IntToStrA(Width) + "\" height=\"" + IntToStrA(Height) +
        "\"></canvas>\r\n"
        "</body></html>");
}

// Every command is plain ASCII, so it is already in the ANSI code page.
// A failing target raises, and the caller sees that.
void TPDFPicasso::HTML5Write(const std::string& HTMLCommand) {
    if (THTML5PicassoDevice* D = HTML5Device()) D->Write(HTMLCommand);
}

void THTML5PicassoDevice::Write(const std::string& HTMLCommand) {
    if (FTarget == nullptr || HTMLCommand.empty()) return;
    FTarget->WriteBuffer(HTMLCommand);
}

// Three decimals are finer than any device pixel the page is drawn at.
std::string TPDFPicasso::HTML5Number(double Number) { return FormatNumber(Number, 3); }

// Canvas colours are 0x00BBGGRR; CSS wants red, green, blue.
std::string TPDFPicasso::HTML5HexColor(int32_t Value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto V = uint32_t(Value);
    std::string Out(6, '0');
    for (int I = 0; I < 3; ++I) {
        const uint32_t Byte = (V >> (8 * I)) & 0xFFu;
        Out[size_t(2 * I)] = kHex[Byte >> 4];
        Out[size_t(2 * I + 1)] = kHex[Byte & 0xFu];
    }
    return Out;
}

// ---------------------------------------------------------------------------
// The page's paths as script

void THTML5PicassoDevice::BeginPath() { Write("ctx.beginPath();"); }

void THTML5PicassoDevice::MoveTo(double NewX, double NewY) {
    Write("ctx.moveTo(" + Canvas.HTML5Number(NewX) + "," + Canvas.HTML5Number(NewY) +
                      ");");
}

void THTML5PicassoDevice::LineTo(double EndX, double EndY) {
    Write("ctx.lineTo(" + Canvas.HTML5Number(EndX) + "," + Canvas.HTML5Number(EndY) +
                      ");");
}

void THTML5PicassoDevice::CurveTo(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                  double EndY) {
    Write("ctx.bezierCurveTo(" + Canvas.HTML5Number(CtAX) + "," +
                      Canvas.HTML5Number(CtAY) + "," + Canvas.HTML5Number(CtBX) + "," +
                      Canvas.HTML5Number(CtBY) + "," + Canvas.HTML5Number(EndX) + "," +
                      Canvas.HTML5Number(EndY) + ");");
}

bool THTML5PicassoDevice::QuadTo(double QX, double QY, double EndX, double EndY) {
    if (!Finite(QX) || !Finite(QY) || !Finite(EndX) || !Finite(EndY)) {
        Canvas.SetPathInvalid(true);
    } else {
        Write("ctx.quadraticCurveTo(" + Canvas.HTML5Number(QX) + "," +
                          Canvas.HTML5Number(QY) + "," + Canvas.HTML5Number(EndX) + "," +
                          Canvas.HTML5Number(EndY) + ");");
    }
    return true;
}

void THTML5PicassoDevice::ClosePath() { Write("ctx.closePath();"); }

void THTML5PicassoDevice::PaintPath(bool Fill, bool Stroke) {
    if (Canvas.PathInvalid()) return;
    if (Fill) {
        Write("ctx.fillStyle = \"#" + Canvas.HTML5HexColor(int32_t(Canvas.FillColor())) +
                          "\";");
        Write("ctx.fill();");
    } else if (Stroke) {
        Write("ctx.strokeStyle = \"#" +
                          Canvas.HTML5HexColor(int32_t(Canvas.StrokeColor())) + "\";");
        Write("ctx.stroke();");
    }
}

}  // namespace velmo
