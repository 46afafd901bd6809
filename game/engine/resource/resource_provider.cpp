// The values of the roles of this provider, each with its role, its users and the
// chosen value. The Java method names are those the host's Java side answers
// (the activity's methods); the signatures are those of the game's calls.
// The readers' virtual tables name the registered functions in the game's
// slot order.
#include "game/engine/resource/resource_provider.h"

#include <iterator>

#include "game/engine/resource/readers.guest.h"

namespace {

// Behaves as RGBA (0 or 1 is allowed); GL_MODULATE; adds nothing.
constexpr int32_t kDefaultFormat = 0;
constexpr int32_t kDefaultEnvMode = 0x2100;
constexpr float kDefaultAddColor[4] = {0, 0, 0, 0};

const EngineRole kRoles[] = {
    engine_text("loadAsset method", "KelFileReader::OpenResourceFile", "loadAsset"),
    engine_text("loadAsset signature", "KelFileReader::OpenResourceFile", "(II)[B"),
    engine_text("pack file name method", "the game top level's KelFileManager::SetFileInfo_ModeOnePack",
                "getPackFileName"),
    engine_text("byte array getter signature", "the pack file name", "()[B"),
    engine_text("loadTexture method", "KelTexture's PNG decoding", "loadTexture"),
    engine_text("loadTexture signature", "KelTexture's PNG decoding", "([B)[I"),
    engine_value("texture format at construction", "KelTexture", kDefaultFormat),
    engine_value("texture envMode at construction", "KelTexture, PaletteCtrlClass", kDefaultEnvMode),
    {"default add colour", "KelTexture, PaletteCtrlClass", nullptr, kDefaultAddColor, sizeof kDefaultAddColor},
    engine_text("getFontHeight method", "KelFont::Create", "getFontHeight"),
    engine_text("getFontHeight signature", "KelFont::Create", "(F)I"),
    engine_text("drawFont method", "KelFont's glyph creation", "drawFont"),
    engine_text("drawFont signature", "KelFont's glyph creation", "(Ljava/lang/String;IF)[I"),
    engine_text("createEditText method", "KelTextInputControl", "createEditText"),
    engine_text("createEditText signature", "KelTextInputControl", "(Ljava/lang/String;I)V"),
    engine_text("isEditTextExec method", "KelTextInputControl", "isEditTextExec"),
    engine_text("boolean query signature", "KelTextInputControl", "()Z"),
    engine_text("getEditText method", "KelTextInputControl", "getEditText"),
    engine_text("getEditText signature", "KelTextInputControl", "()Ljava/lang/String;"),
};
static_assert(std::size(kRoles) == static_cast<size_t>(ResourceRole::kCount));

}  // namespace

EngineProvider& resource_provider() {
  static EngineProvider provider("resources and text", kRoles, static_cast<int>(std::size(kRoles)),
                                 {
                                     {"KelFileReader",
                                      "KelFileReader's constructor, KelFileManager",
                                      "_ZTV13KelFileReader",
                                      {KelFileReader_Read, KelFileReader_Seek, KelFileReader_Close}},
                                     {"KelMemoryReader",
                                      "KelMemoryReader's constructor",
                                      "_ZTV15KelMemoryReader",
                                      {KelMemoryReader_Read, KelMemoryReader_Seek, KelMemoryReader_Close}},
                                 });
  return provider;
}
