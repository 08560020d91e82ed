// The image behind each texture slot, as the program opens it from its current folder.
#pragma once

#include "world/scene.h"

constexpr const char* kTexturePaths[kTextureSlots] = {
    "imagens/agente/00.tga",  // 0: standing
    "imagens/agente/01.tga",  // 1 to 10: the walking cycle
    "imagens/agente/02.tga",  "imagens/agente/03.tga", "imagens/agente/04.tga",
    "imagens/agente/05.tga",  "imagens/agente/06.tga", "imagens/agente/07.tga",
    "imagens/agente/08.tga",  "imagens/agente/09.tga", "imagens/agente/10.tga",
    "imagens/background.tga",  // 11: background while running
    "imagens/ag.tga",          // 12, 13: place-agents button, lit and not
    "imagens/ag_u.tga",
    "imagens/ob.tga",  // 14, 15: place-obstacles button, lit and not
    "imagens/ob_u.tga",
    "imagens/go.tga",  // 16, 17: run button, lit and not
    "imagens/go_u.tga",
    "imagens/goal.tga",       // 18: goal marker
    "imagens/obstaculo.tga",  // 19: obstacle
    "imagens/select.tga",     // 20: obstacle being placed
    "imagens/debug.tga",      // 21: background while editing
    "imagens/highlight.tga",  // 22: beneath a selected agent
    "imagens/select_ag.tga",  // 23: outline of the selection box
};
