// Writes the messages fuzzer's seeds, message files of the game code's data
// set builder, into the folder given.
#include "support/game_data_builder.h"
#include "support/seed_files.h"

using namespace gamedata;

// Builds one message file with many sections in memory, then derives a truncated copy from it and
// adds two small files made separately. The four byte vectors go under their seed names to
// write_seed_files, whose result is the exit code.
int main(int argc, char** argv) {
  // Well-formed tags stand beside broken ones: "<cha3" never closes, and one text has a tag nested
  // in another with a stray letter after it.
  const std::vector<std::vector<std::string>> system = {
      {"plain"}, {"<cha0> got <ite<usv0>>"},         {"<usv15> of <usm2>"}, {"<pty0><job1><mgc0><cmd0><pas0>"},
      {"<cha3"}, {"a<ite<usv1>x>b\nline two <qqq1>"}};
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < 40; ++i) lines.push_back({i % 7 == 6 ? "" : "help <usv" + std::to_string(i % 16) + ">"});
  const std::vector<uint8_t> whole = MessageFileBuilder{}
                                         .section(kSystemMessageWord, message_section(system))
                                         .section(kBattleMessageWord, message_section(2, 1))
                                         .section(kMemberNameWord, message_section(3, 1))
                                         .section(kItemTextWord, message_section(4, 2))
                                         .section(kMagicTextWord, message_section(2, 2))
                                         .section(kJobTextWord, message_section(2, 2))
                                         .section(kCommandTextWord, message_section(2, 2))
                                         .section(kPassiveTextWord, message_section(2, 2))
                                         .section(kEnemyNameWord, message_section(2, 1))
                                         .section(kStoryTextWord, message_section(2, 3))
                                         .section(kMapNameWord, message_section(2, 1))
                                         .section(kHelpLineWord, message_section(lines))
                                         .section(kHelpIndexWord, help_index_section({{0, 20}, {21, 39}, {5, 3}}))
                                         .build();
  std::vector<uint8_t> cut = whole;
  // Halving the copy leaves `whole` intact for its own seed; the cut falls by byte count, wherever
  // that lands in the sections.
  cut.resize(cut.size() / 2);
  const std::vector<uint8_t> counted =
      MessageFileBuilder{}.section(kSystemMessageWord, message_section(1, 1, message_text, 0x7fff)).build();
  const SeedFiles seeds = {
      {"whole", whole}, {"cut", cut}, {"counted", counted}, {"story", story_message_file({{"hi <cha0>", "ann"}})}};
  return write_seed_files(argc, argv, seeds);
}
