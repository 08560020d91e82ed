// The 24 textures every picture is made of, loaded once at start-up.
#pragma once

// Fills every slot of the scene's texture table; ends the process on the first unreadable image.
void LoadTextures();
