// Draws Corvane's 24 images and writes them under <folder>/imagens, at the paths the program
// opens. The output depends on nothing but this code, so the committed images can be checked
// against it byte for byte.
#include <cstdio>
#include <functional>
#include <string>

#include "gfx/slots.h"
#include "gfx/texture_paths.h"
#include "gfx/toolbar.h"
#include "tools/images/art.h"
#include "tools/images/tga_writer.h"

namespace {

struct ImageRecipe {
    std::function<Canvas()> draw;
    TgaFormat format;
    Colour matte;
};

constexpr ButtonIcon kButtonIcons[kToolbarButtons] = {ButtonIcon::kAgente, ButtonIcon::kObstaculo,
                                                      ButtonIcon::kRun};

// Sprites and marks keep their alpha in run-length files; backgrounds and buttons are opaque;
// the obstacle uses the 16-bit form and the selection colour the uncompressed 32-bit one.
ImageRecipe RecipeOf(int slot) {
    const Colour none{0, 0, 0, 0};
    if (slot < kSlotWalkingEnd)
        return {[slot] { return DrawAgente(slot); }, TgaFormat::kRunLength32, kAgenteMatte};
    for (int button = 1; button <= kToolbarButtons; ++button) {
        for (const uint8_t lit : {1, 0}) {
            if (slot != ButtonSlot(button, lit)) continue;
            const ButtonIcon icon = kButtonIcons[button - 1];
            return {[icon, lit] { return DrawButton(icon, lit != 0); }, TgaFormat::kUncompressed24,
                    none};
        }
    }
    switch (slot) {
        case kSlotRunningBackground:
            return {DrawRunningBackground, TgaFormat::kUncompressed24, none};
        case kSlotGoal: return {DrawGoal, TgaFormat::kRunLength32, kGoalMatte};
        case kSlotObstaculo: return {DrawObstaculo, TgaFormat::kUncompressed16, none};
        case kSlotObstaculoPreview:
            return {DrawObstaculoPreview, TgaFormat::kRunLength32, kObstaculoMatte};
        case kSlotEditingBackground:
            return {DrawEditingBackground, TgaFormat::kUncompressed24, none};
        case kSlotHighlight: return {DrawHighlight, TgaFormat::kRunLength32, kHighlightMatte};
        default: return {DrawSelectionBox, TgaFormat::kUncompressed32, none};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>  (writes <folder>/imagens/...)\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        const ImageRecipe recipe = RecipeOf(slot);
        const std::string path = folder + "/" + kTexturePaths[slot];
        if (!WriteFile(path, EncodeTga(recipe.draw(), recipe.format, recipe.matte))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
