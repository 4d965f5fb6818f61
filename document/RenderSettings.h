// The render settings record that travels with every render and with the
// images rasterised through the renderer, copied by value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/WindowMessages.h"

namespace velmo {

enum TKPLPathCombineMode : uint8_t { cmNormalPaths, cmCombinePaths };
enum TGDIPlusDLLStartup : uint8_t { dsNever, dsNotIfPiggyback, dsAlways };

// The render settings that travel with every render, copied by value.
struct TGDIPlusSettings {
    std::u16string FileName;  // empty: "gdiplus.dll"
    bool Smoothing = false;
    bool UseGDIPlus = false;
    bool AccurateInterpolation = false;
    bool SmoothImages = false;
    bool ProcessNullPath = false;
    int32_t MonoThreshold = 0;
    bool DLLSuppressBackgroundThread = false;
    bool DLLAllowPiggyBack = false;
    TGDIPlusDLLStartup DLLStartup = dsNever;
    int32_t UpdateAppearanceStreams = 0;
    bool RenderFormFields = false;
    bool RenderAnnotations = false;
    bool UseGammaCorrection = false;
    bool IgnoreICCProfiles = false;
    bool RenderFormFieldsOnly = false;
    bool IsPrinting = false;
    int32_t EnhanceThinLines = 0;
    int32_t SmoothingMode = 0;      // 0: not forced
    int32_t InterpolationMode = 0;  // 0: not forced
    int32_t PixelOffsetMode = 0;    // 0: not forced
    TKPLPathCombineMode PathCombineMode = cmNormalPaths;
    bool DirectFonts = false;
    HWND ProgressWindow = nullptr;
    int32_t ProgressMessage = 0;
    int32_t ProgressData = 0;
    // Receives the progress messages instead of the window layer when set
    // (a program that uses the engine without one).
    std::shared_ptr<const TWindowMessageEvent> ProgressHandler;
    int32_t PrintMode = 0;
};

// The defaults every owner of a settings record starts from.
void InitGDIPlusSettings(TGDIPlusSettings& Settings);

}  // namespace velmo
