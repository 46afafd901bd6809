// Whether the game's map chip loader (FieldClass::LoadChipImage) is running:
// the chip hook's re-entry flag, which glCompressedTexImage2D reads to tag
// the upload as a map sheet.
#pragma once

bool enh_chip_loading_113();
