// The field's images on the game object as App::initApp builds it, images
// served from the game's pack: chip sheets (tagged map sheets by the
// renderer, reloaded only for another id or variant), the reference-counted
// chara image table, the resource image slots and the palette change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/map_fixture.h"
#include "game/field/script_interpreter.guest.h"
#include "render/texture_table.h"
#include "support/field_image.h"
#include "support/served_images.h"

namespace {

// An image number is a base plus a record index: chara record 3 is texture 47, chip slot 1 is 109,
// resource slot 15 is 126. The 64 chara records end at 107, just below the chip sheets.
constexpr int32_t kChipTexture = 108, kCharaTexture = 44, kResourceTexture = 111;

// Calls go through the guest functions, while results are read straight from the field object, the
// texture records and the upload counter, so a test sees both the answer and the state left
// behind.
class FieldImagesTest : public MapImagesTest {
 protected:
  // A pattern with one placeholder ignores b, since printf leaves surplus arguments unread. The
  // result is cut at 63 characters.
  static std::string name(const char* pattern, int a, int b = 0) {
    char out[64];
    std::snprintf(out, sizeof out, pattern, a, b);
    return out;
  }
  // Takes the full image number, such as 44 + k, not a record index. The result is dereferenced
  // unchecked, so n must be a number GetTexture answers with a texture.
  const KelTexture& texture(int32_t n) { return *guest_ptr<KelTexture>(call(GetTexture, {arg(n)})); }
  // Whether the renderer took texture n's last upload for a map sheet.
  bool map_sheet(int32_t n) {
    // The renderer's table is keyed by the GL name, not by the image number, so a texture without
    // an entry there counts as no map sheet.
    const TextureRecord* r = texture_find(texture(n).texture_name);
    return r != nullptr && r->map_sheet != 0;
  }
  void load_chip(int slot, int id, int variant) {
    on_field(FieldClass_LoadChipImage, {arg(slot), arg(id), arg(variant)});
  }
  // Numbers the chara and marks it as holding no image. Without the -1, a zero image_slot would
  // make the next image load release record 0, which this chara never took. Calling this again for
  // the same k forgets a held image without lowering its count.
  FieldChara& chara(int k) {
    FieldChara& c = field().charas[k];
    c.slot = k;
    c.image_slot = -1;
    return c;
  }
  // Goes through the chara overload, which also gives back the reference on the image the chara
  // held before.
  void give(FieldChara& c, int image, int palette) {
    on_field(FieldClass_LoadCharaImage, {guest_addr(&c), arg(image), arg(palette)});
  }
};

TEST_F(FieldImagesTest, ChipSheetsLoadOncePerIdAndVariant) {
  // Image 4 is served without a variant, so loads of it can only succeed through the name by id
  // alone.
  serve({name("map/chip%03d_%02d", 3, 1), name("map/chip%03d", 4), name("res/r%02d_%02d", 2, 5)});
  load_chip(0, 3, 1);
  EXPECT_EQ(texture_uploads(), 1);
  EXPECT_EQ(field().chip_images[0].image, 3);
  EXPECT_EQ(field().chip_images[0].words[0], 1);
  EXPECT_NE(texture(kChipTexture).texture_name, 0u);
  EXPECT_TRUE(map_sheet(kChipTexture)) << "the chip sheet's upload is tagged";
  EXPECT_EQ(texture(kChipTexture).min_filter, 0x2600);
  EXPECT_EQ(texture(kChipTexture).mag_filter, 0x2600);

  load_chip(0, 3, 1);
  EXPECT_EQ(texture_uploads(), 1) << "the same id and variant are not reloaded";
  const uint32_t gl_name = texture(kChipTexture).texture_name;
  // The record is cleared to -1, but the unchanged GL name and upload count show that the texture
  // itself is neither freed nor replaced.
  load_chip(0, -1, 0);
  EXPECT_EQ(field().chip_images[0].image, -1);
  EXPECT_EQ(texture(kChipTexture).texture_name, gl_name) << "id 0xFF keeps the old texture";
  EXPECT_EQ(texture_uploads(), 1);

  load_chip(1, 4, 7);  // no file of variant 7: the name by id alone
  EXPECT_EQ(texture_uploads(), 2);
  EXPECT_TRUE(map_sheet(kChipTexture + 1));
  // Variant 8 has no file either, so the same sheet is uploaded again: what decides is the variant
  // asked for, not the file found.
  load_chip(1, 4, 8);
  EXPECT_EQ(texture_uploads(), 3) << "another variant reloads";
  load_chip(2, 3, 1);
  EXPECT_EQ(texture_uploads(), 3) << "no slot 2";

  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {2, 5}), 0);
  EXPECT_EQ(texture_uploads(), 4);
  EXPECT_FALSE(map_sheet(kResourceTexture)) << "other uploads are not map sheets";
}

// Two charas share a record; each change of image releases its reference;
// the last one disposes the image.
TEST_F(FieldImagesTest, CharaImagesAreReferenceCounted) {
  serve({name("chr/job%03d_%02d", 7, 1), name("chr/job%03d_%02d", 8, 0), name("chr/job%03d_%02d", 7, 0)});
  FieldChara& a = chara(0);
  FieldChara& b = chara(1);
  give(a, 7, 1);
  ASSERT_EQ(a.image_slot, 0);
  EXPECT_EQ(texture_uploads(), 1);
  give(b, 7, 1);
  EXPECT_EQ(b.image_slot, 0) << "shared";
  EXPECT_EQ(field().chara_images[0].count, 2);
  EXPECT_EQ(texture_uploads(), 1) << "no reload for a shared record";
  give(b, 7, 1);
  EXPECT_EQ(field().chara_images[0].count, 2) << "the same image again changes nothing";
  // Record 0 drops from 2 to 1 and so is still taken when the free record is searched; image 8
  // lands in record 1.
  give(a, 8, 0);
  EXPECT_EQ(a.image_slot, 1);
  EXPECT_EQ(field().chara_images[0].count, 1);
  EXPECT_NE(texture(kCharaTexture).texture_name, 0u) << "the texture stays while b shows it";
  // Record 1 already holds image 8, so its count rises to 2 without an upload. Only then is record
  // 0 released, from 1 to 0, which resets it to -1 and disposes texture 44.
  give(b, 8, 0);
  EXPECT_EQ(b.image_slot, 1);
  EXPECT_EQ(field().chara_images[1].count, 2);
  EXPECT_EQ(field().chara_images[0].image, -1) << "freed with its last reference";
  EXPECT_EQ(texture(kCharaTexture).format, 0) << "disposed";

  EXPECT_EQ(ask(FieldClass_GetCharaImageIndex, {8, 0}), 1);
  EXPECT_EQ(ask(FieldClass_GetCharaImageIndex, {7, 1}), -1);
  EXPECT_EQ(ask(FieldClass_GetEmptyCharaImageIndex), 0);
  // The count rises from 2 to 3 with no chara attached: this call works on the table alone.
  EXPECT_EQ(ask(FieldClass_AddCharaImage, {8, 0}), 1);
  EXPECT_EQ(field().chara_images[1].count, 3);
  EXPECT_EQ(ask(FieldClass_AddCharaImage, {9, 2}), 0) << "a free record, no image loaded";
  EXPECT_EQ(texture_uploads(), 2);
  // The record number is read from the chara and not written back, so a second release through the
  // same chara would take one more reference from record 1.
  on_field(FieldClass_ReleaseCharaImage, {guest_addr(&a)});
  EXPECT_EQ(field().chara_images[1].count, 2);
  EXPECT_EQ(a.image_slot, 1) << "the chara's slot is left as it is";
}

// A 17th resource image answers -1; keys in use answer their slot.
TEST_F(FieldImagesTest, ResourceSlots) {
  std::vector<std::string> names;
  // One name more than there are slots, so the -1 for the last key comes from the full table and
  // not from an absent file.
  for (int k = 0; k < 17; ++k) names.push_back(name("res/r%02d_%02d", k, 1));
  serve(names);
  for (int k = 0; k < 16; ++k) {
    // The load answers the record's slot field and uses it for the texture number, so the records
    // need distinct numbers first; two with the same number would load into one texture.
    field().resource_slots[k].slot = k;
    EXPECT_EQ(ask(FieldClass_LoadResourceImage, {arg(k), 1}), k);
  }
  EXPECT_EQ(texture_uploads(), 16);
  // Records in use are searched for the keys before a free one is sought, so a known key is
  // answered even with the table full, at the price of one more reference.
  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {arg(5), 1}), 5);
  EXPECT_EQ(field().resource_slots[5].loaded, 2);
  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {arg(16), 1}), -1) << "all 16 in use";
  EXPECT_EQ(texture_uploads(), 16);
  EXPECT_NE(texture(kResourceTexture + 15).texture_name, 0u);
}

// The records by key and by address: the counts 2 -> 1 keep the texture,
// the last release frees texture 111 + k; a record loaded by address keeps
// its count; the first free record, none with all 16 in use.
TEST_F(FieldImagesTest, ResourceRecordsByKeyAndAddress) {
  std::vector<std::string> names;
  for (int k = 0; k < 16; ++k) names.push_back(name("res/r%02d_%02d", k, 1));
  serve(names);
  for (int k = 0; k < 16; ++k) field().resource_slots[k].slot = k;
  // Two loads of one key pair give record 0 a count of 2, and the next pair takes record 1, which
  // leaves record 2 as the first free one.
  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {3, 1}), 0);
  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {3, 1}), 0);
  EXPECT_EQ(ask(FieldClass_LoadResourceImage, {4, 1}), 1);
  const uint64_t rec0 = guest_addr(&field().resource_slots[0]), rec2 = guest_addr(&field().resource_slots[2]);
  // A key pair and the address expected for it, 0 where no record should match.
  struct Key {
    int32_t a, b;
    uint64_t record;
  };
  // The last two pairs share one key with a record or swap its keys: both keys must match, in
  // order.
  for (const Key k : {Key{3, 1, rec0}, Key{4, 1, guest_addr(&field().resource_slots[1])}, Key{3, 2, 0}, Key{1, 3, 0}}) {
    EXPECT_EQ(on_field(FieldClass_GetResourceImage, {arg(k.a), arg(k.b)}), k.record) << k.a << "," << k.b;
    EXPECT_EQ(on_field(FieldClass_IsResourceImage, {arg(k.a), arg(k.b)}) & 0xFF, k.record != 0 ? 1u : 0u);
  }
  EXPECT_EQ(on_field(FieldClass_GetFreeResourceImage, {}), rec2);

  on_field(FieldClass_ReleaseResourceImage, {0});
  EXPECT_EQ(field().resource_slots[0].loaded, 1);
  EXPECT_NE(texture(kResourceTexture).texture_name, 0u) << "one reference left";
  on_field(FieldClass_ReleaseResourceImage, {0});
  EXPECT_EQ(field().resource_slots[0].loaded, 0);
  EXPECT_EQ(texture(kResourceTexture).texture_name, 0u) << "the last reference frees texture 111";
  EXPECT_EQ(on_field(FieldClass_IsResourceImage, {3, 1}) & 0xFF, 0u);
  // Release stops at a count of 0. If it went on to -1, the search for a free record, which looks
  // for exactly 0, would pass this one over for good.
  on_field(FieldClass_ReleaseResourceImage, {0});
  EXPECT_EQ(field().resource_slots[0].loaded, 0) << "a free record stays free";
  // The index is compared as unsigned, so -1 becomes 4294967295 and fails the same upper bound as
  // 16 and 1000.
  for (int32_t k : {-1, 16, 1000}) on_field(FieldClass_ReleaseResourceImage, {arg(k)});
  EXPECT_EQ(field().resource_slots[1].loaded, 1);
  on_field(FieldClass_ReleaseResourceImageOfInfo, {guest_addr(&field().resource_slots[1])});
  EXPECT_EQ(field().resource_slots[1].loaded, 0);
  EXPECT_EQ(texture(kResourceTexture + 1).texture_name, 0u);
  on_field(FieldClass_ReleaseResourceImageOfInfo, {0});

  // The keys are set by hand in a record without references: the file name comes from them (9 and
  // 1) and the texture from slot 6, which is 117.
  FieldResourceSlot& r = field().resource_slots[6];
  r.key[0] = 9, r.key[1] = 1;
  const int uploads = texture_uploads();
  on_field(FieldClass_LoadResourceImageOfInfo, {guest_addr(&r)});
  EXPECT_EQ(texture_uploads(), uploads + 1);
  EXPECT_NE(texture(kResourceTexture + 6).texture_name, 0u);
  EXPECT_EQ(r.loaded, 0) << "loading by address leaves the count";

  for (FieldResourceSlot& s : field().resource_slots) s.loaded = 1;
  EXPECT_EQ(on_field(FieldClass_GetFreeResourceImage, {}), 0u) << "all 16 in use";
}

// The target set: chip images in use, the images of charas with the palette
// flag, the resource run and the loaded images from 127 on; an empty set
// calls nothing and answers -1.
TEST_F(FieldImagesTest, PaletteChangeTargets) {
  // The set starts at image 44: image 109 is bit 65, so word 2, bit 1.
  auto marked = [&](int image) {
    const int bit = image - 44;
    return (field().palette_targets[bit / 32] >> (bit % 32) & 1) != 0;
  };
  // The first four arguments describe the change, the next two choose the targets: a kind, and for
  // kind 0 a sum of options (1 chip sheets, 2 charas, 4 resource and battle images).
  EXPECT_EQ(ask(FieldClass_SetPaletteChange, {1, 2, 3, 4, 0, 1, 0}), -1) << "no chip image in use";
  field().chip_images[1].image = 6;
  FieldChara& c = chara(2);
  c.event_id = 40;
  // No image is loaded for either chara. Marking goes by the record number alone, so 3 gives image
  // 47 and 4 gives 48.
  c.image_slot = 3;
  c.flags = 0x800;
  FieldChara& d = chara(3);
  d.event_id = 41;
  d.image_slot = 4;
  // The slots are walked upwards and the first marked one is answered, hence 47 although 109 is
  // marked too.
  EXPECT_EQ(ask(FieldClass_SetPaletteChange, {1, 2, 3, 4, 0, 3, 0}), 47) << "chara image 3 first";
  EXPECT_TRUE(marked(47));
  EXPECT_FALSE(marked(48)) << "no palette flag";
  EXPECT_FALSE(marked(108));
  EXPECT_TRUE(marked(109));
  // For kind 1 the argument is an event id. The chara is found, but without the flag 0x800 it adds
  // nothing to the set.
  EXPECT_EQ(ask(FieldClass_SetPaletteChange, {1, 2, 3, 4, 1, 41, 0}), -1) << "kind 1: chara 41 has no flag";
  EXPECT_EQ(ask(FieldClass_SetPaletteChange, {1, 2, 3, 4, 1, 40, 0}), 47);
  EXPECT_EQ(ask(FieldClass_SetPaletteChange, {1, 2, 3, 4, 2, 7, 0}), -1) << "another kind: empty";
  on_field(FieldClass_SetPaletteChangeTarget, {0, 4});
  for (int image = 111; image <= 126; ++image) EXPECT_TRUE(marked(image)) << image;
  EXPECT_FALSE(marked(127)) << "no battle image loaded";
  // The reset passes kind 0 with all three options, 7, so the chara's image 47 is again the lowest
  // target.
  EXPECT_EQ(ask(FieldClass_ResetPaletteChangeAll), 47);
}

// The set rebuilt from scratch for each case: the bits it holds, in slot
// numbers, are exactly the expected ones.
TEST_F(FieldImagesTest, PaletteTargetSets) {
  serve({"res/r02_05"});
  for (int32_t slot : {111, 300})  // the GL name 1 goes to the resource run
    call(PaletteCtrlClass_ReadResourceImageForICP,
         {game_addr() + offsetof(GameClass, palette_ctrl), text("res/r02_05"), arg(slot)});
  ASSERT_EQ(texture_uploads(), 2);
  ASSERT_GT(texture(300).texture_name, 1u) << "texture 300 counts as a loaded battle image";
  auto marked_slots = [&] {
    std::vector<int> out;
    // The whole set of 59 words is scanned, 1888 bits up to slot 1931, well past 511, where the
    // palette change itself stops.
    for (int bit = 0; bit < 59 * 32; ++bit)
      if ((field().palette_targets[bit / 32] >> (bit % 32) & 1) != 0) out.push_back(bit + 44);
    return out;
  };
  auto range = [](int first, int last) {
    std::vector<int> out;
    for (int s = first; s <= last; ++s) out.push_back(s);
    return out;
  };
  std::vector<int> resources = range(111, 126);
  // Must stay last: the sets are compared as vectors and marked_slots lists them in ascending
  // order.
  resources.push_back(300);
  // One target request with the field state it runs on. The third chara of a case gets event id
  // 40, the others 41, and want must be ascending.
  struct Case {
    const char* what;
    int32_t kind, arg;
    std::vector<std::pair<int, uint32_t>> charas;  // image number, flag word
    int32_t chip0, chip1;
    std::vector<int> want;
  };
  // Chara image n means slot 44 + n, so 6 gives 50 and 9 gives 53. Images 64 and 65 reach the chip
  // slots 108 and 109, where option 1 has the last word: an absent chip image 0 clears 108. Image
  // 257 gives 301, cleared by option 4 because that texture is not loaded, while 256 gives the
  // loaded 300. Image 1887 is the last bit, slot 1931; 1888 and -2 fall outside.
  const std::vector<Case> cases = {
      {"option 4 alone: the resource run and the loaded texture 300", 0, 4, {}, -1, -1, resources},
      {"a chara without the palette flag", 0, 2, {{5, 0x400}, {6, 0x800}}, -1, -1, {50}},
      {"a chara without an image", 0, 2, {{-1, 0x800}}, -1, -1, {}},
      {"option 3 with chip image 0 absent clears a chara's bit 64", 0, 3, {{64, 0x800}, {65, 0x800}}, -1, 2, {109}},
      {"option 3 with chip image 0 present", 0, 3, {{64, 0x800}}, 7, -1, {108}},
      {"option 6: option 4 clears a chara mark on a texture not loaded",
       0,
       6,
       {{257, 0x800}, {256, 0x800}},
       -1,
       -1,
       resources},
      {"image numbers outside the set mark nothing", 0, 2, {{1888, 0x800}, {-2, 0x800}, {1887, 0x800}}, -1, -1, {1931}},
      {"kind 1: the first chara with the id", 1, 41, {{9, 0x800}, {10, 0x800}}, 3, 3, {53}},
      {"kind 1: an id no chara has", 1, 99, {{9, 0x800}}, 3, 3, {}},
      {"kind 2: nothing", 2, 7, {{9, 0x800}}, 3, 3, {}},
  };
  for (const Case& c : cases) {
    for (FieldChara& ch : field().charas) {
      ch = FieldChara{};
      ch.event_id = ch.image_slot = -1;
    }
    // Starting with every bit set shows that the call clears the set first; a leftover bit would
    // appear in the result.
    for (uint32_t& w : field().palette_targets) w = 0xffffffffu;
    for (size_t k = 0; k < c.charas.size(); ++k) {
      // The charas start at record 4, behind unused ones with id -1, so the search has to go past
      // gaps.
      FieldChara& ch = chara(static_cast<int>(k) + 4);
      ch.event_id = k == 2 ? 40 : 41;  // kind 1 finds the first of two charas with id 41
      ch.image_slot = c.charas[k].first;
      ch.flags = c.charas[k].second;
    }
    field().chip_images[0].image = c.chip0;
    field().chip_images[1].image = c.chip1;
    on_field(FieldClass_SetPaletteChangeTarget, {arg(c.kind), arg(c.arg)});
    EXPECT_EQ(marked_slots(), c.want) << c.what;
  }
}

// Op 0 pauses the marked running changes and resumes the marked paused ones
// in one call; op 1 leaves them; op 2 ends them; unmarked slots are not
// touched.
TEST_F(FieldImagesTest, PaletteUpdatesOnTheController) {
  // The bits are independent: a paused change keeps its running bit, so its flags are 5.
  constexpr uint32_t kRuns = 1, kPaused = 4;
  PaletteCtrlClass& pc = game().palette_ctrl;
  // Puts the same state back before each op: 47 and 49 running, 48 running but paused.
  auto start = [&] {
    for (int s : {47, 48, 49}) {
      PaletteWork& w = pc.slot[s];
      w.flags = kRuns;
      w.counter = 2;
      w.length = 10;
      w.repeat = 5;
    }
    pc.slot[48].flags |= kPaused;
  };
  for (int k = 0; k < 3; ++k) {
    FieldChara& c = chara(k);
    c.event_id = 60 + k;
    c.image_slot = 3 + k;
    c.flags = k == 2 ? 0x400 : 0x800;  // image 5 (slot 49) is not marked
  }
  start();
  // The op comes first, then kind and argument of the target set: here op 0 on the images of
  // flagged charas.
  on_field(FieldClass_UpdatePaletteChange, {0, 0, 2});
  EXPECT_EQ(pc.slot[47].flags, kRuns | kPaused) << "running: paused";
  EXPECT_EQ(pc.slot[48].flags, kRuns) << "paused: resumed";
  EXPECT_EQ(pc.slot[49].flags, kRuns) << "unmarked";
  EXPECT_EQ(call(PaletteCtrlClass_IsPaletteChange, {game_addr() + offsetof(GameClass, palette_ctrl), 48}) & 0xff, 1u);

  start();
  on_field(FieldClass_UpdatePaletteChange, {1, 0, 2});
  for (int s : {47, 48, 49}) {
    EXPECT_EQ(pc.slot[s].counter, 2) << "op 1 changes nothing, slot " << s;
    EXPECT_EQ(pc.slot[s].repeat, 5) << s;
  }
  EXPECT_EQ(pc.slot[48].flags, kRuns | kPaused);

  start();
  // Event id 61 belongs to chara 1, whose image 4 is slot 48. Ending leaves the counter at 9, one
  // below the length of 10, with one repeat left and the pause bit gone.
  on_field(FieldClass_UpdatePaletteChange, {2, 1, 61});
  EXPECT_EQ(pc.slot[48].flags, kRuns) << "kind 1, id 61: image 4 ended, unpaused";
  EXPECT_EQ(pc.slot[48].counter, 9);
  EXPECT_EQ(pc.slot[48].repeat, 1);
  EXPECT_EQ(pc.slot[47].counter, 2) << "image 3 is not chara 61's";

  start();
  // An unknown op still rebuilds the target set but calls nothing on the marked images.
  for (int32_t op : {3, -1}) on_field(FieldClass_UpdatePaletteChange, {arg(op), 0, 2});
  EXPECT_EQ(pc.slot[47].flags, kRuns);
  EXPECT_EQ(pc.slot[48].flags, kRuns | kPaused);
  EXPECT_EQ(pc.slot[47].counter, 2);
}

TEST_F(FieldImagesTest, SmallOperations) {
  // The option is shifted left by 6 and cut to a byte, so only its two low bits survive: 5 gives
  // 0x140, then 0x40.
  EXPECT_EQ(ask(FieldClass_EventOptionToCharaFlags, {5}), 0x40);
  EXPECT_EQ(ask(FieldClass_EventOptionToCharaFlags, {4}), 0);
  EXPECT_EQ(ask(FieldClass_EventOptionToCharaFlags, {3}), 0xC0);
  // The leading length byte ends the string, not a terminator, so z stays out; the copy takes 3
  // bytes plus the zero.
  const uint64_t s = on_field(FieldClass_ReadString, {bytes({3, 'a', 'b', 'c', 'z'}), 0});
  EXPECT_EQ(std::string(guest_ptr<char>(s)), "abc");
  EXPECT_EQ(tracked_size(s), 4);
  // Position 1 skips the 9, and the byte there is the length.
  const uint64_t e = on_field(FieldClass_ReadString, {bytes({9, 0, 'q'}), 1});
  EXPECT_EQ(std::string(guest_ptr<char>(e)), "") << "length 0: an empty string";
  FieldChara& c = chara(9);
  on_field(FieldClass_SetLookChara, {guest_addr(&c)});
  EXPECT_EQ(field().look_index, 9);
  EXPECT_EQ(on_field(FieldClass_GetShadowAnimeControl, {guest_addr(&c)}), guest_addr(&field().shadow_anime[9]));
  char out[80];
  // The filler makes a write past the limit visible: byte 64 must still be x.
  std::memset(out, 'x', sizeof out);
  // The 70 letters fill the 63 places before the terminator, so the "-12" never gets in. The 0 is
  // the argument the function does not read.
  call(FormatName64, {guest_addr(out), 0, text("%s-%d"), text(std::string(70, 'n')), 12});
  EXPECT_EQ(std::string(out), std::string(63, 'n')) << "at most 64 bytes with the terminator";
  EXPECT_EQ(out[64], 'x');
}

// The palette command lines: the target through the image's table, the wait
// for the first image's slot only with a repeat count and the wait byte, no
// wait for an empty target set, no change when the table's entry lies
// outside the image; PALETTE_STOP and PALETTE_SET on the target set.
TEST_F(FieldImagesTest, PaletteCommandLines) {
  fieldimage::FieldImage::install_command_tables(reinterpret_cast<uint8_t*>(image().base()));
  constexpr uint64_t kTable = 0x5ff200;
  image().write<uint64_t>(fieldimage::kPaletteTargetsWord, image().addr(kTable));
  image().write<int32_t>(kTable + 4 * 3, 0);  // target 3: change kind 0
  FieldChara& c = chara(2);
  c.event_id = 40;
  c.image_slot = 3;
  c.flags = 0x800;
  // Runs one palette line from a fresh registry and an emptied first target word, so marks and
  // waits come from this line alone. The registry is returned by value because the next run resets
  // it.
  auto palette = [&](uint8_t target, uint8_t repeat, uint8_t wait, uint8_t kind, uint8_t arg) {
    std::vector<uint8_t> line{39, target, 0x10, 0x20, 0x30, 0, 8, repeat, kind, arg, wait, 1, 0};
    FieldEventRegistry& r = field().registry;
    r = FieldEventRegistry{};
    r.action = 3;
    field().palette_targets[0] = 0;
    on_field(FieldClass_MoveScript, {guest_addr(line.data()), guest_addr(&r)});
    return r;
  };
  struct Case {
    const char* what;
    uint8_t target, repeat, wait, kind, arg;
    bool marked, waits;
  };
  const Case cases[] = {
      {"repeat 2 with wait", 3, 2, 1, 1, 40, true, true},
      {"endless: no wait", 3, 0, 1, 1, 40, true, false},
      {"no wait byte", 3, 2, 0, 1, 40, true, false},
      {"an empty target set: no wait", 3, 2, 1, 1, 41, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const FieldEventRegistry r = palette(k.target, k.repeat, k.wait, k.kind, k.arg);
    EXPECT_EQ((field().palette_targets[0] >> 3 & 1) != 0, k.marked) << "image 47";
    EXPECT_EQ(r.wait, k.waits ? 1 : 0);
    if (k.waits) {
      EXPECT_EQ(r.wait_kind, fieldimage::kPaletteWaitKind);
      // The wait is on the first image of the target set, the number SetPaletteChange answers.
      EXPECT_EQ(r.wait_param, 47);
    }
  }
  // The table's entry past the image's end: nothing starts.
  image().write<uint64_t>(fieldimage::kPaletteTargetsWord, image().addr(image().size() - 8));
  // Entry 3 lies 12 bytes into a table that begins 8 bytes before the image's end, so it would be
  // read from 4 bytes past the end.
  const FieldEventRegistry r = palette(3, 2, 1, 1, 40);
  EXPECT_EQ(field().palette_targets[0], 0u) << "no target set made";
  EXPECT_EQ(r.wait, 0);

  // PALETTE_STOP pauses the running change of the target set.
  PaletteCtrlClass& pc = game().palette_ctrl;
  pc.slot[47].flags = 1;
  // The bytes after the command are kind 1 and event id 40, the chara showing image 3, so slot 47.
  std::vector<uint8_t> stop{40, 1, 40, 0};
  FieldEventRegistry& reg = field().registry;
  on_field(FieldClass_MoveScript, {guest_addr(stop.data()), guest_addr(&reg)});
  EXPECT_EQ(pc.slot[47].flags, 1u | 4u);
  // The same line works as a toggle: flags go from 1 to 5 and back to 1.
  on_field(FieldClass_MoveScript, {guest_addr(stop.data()), guest_addr(&reg)});
  EXPECT_EQ(pc.slot[47].flags, 1u) << "resumed";
}

}  // namespace
