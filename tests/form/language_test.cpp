// The form logic in German and Russian: the controls, the menus, the
// dialogs and the questions it hands the windows are translated, while what
// goes to the phone (the package, the options' values, the palettes' names
// in the export) is the same in every language.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form_logic.h"
#include "app/phone_view.h"
#include "editor/theme.h"
#include "export/export.h"
#include "export/text_files.h"
#include "os/file_util.h"
#include "tests/form/form_fixture.h"
#include "tests/support/languages.h"

namespace sz {
namespace {

using test::FormLogicTest;
using test::InLanguage;

struct Language {
  const char* code;
  // A few texts exactly as the catalogue has them.
  const char* label1;
  const char* first_tab;
  const char* undo_entry;  // MenuText of kViewMenu's first entry
  const char* close_question_start;
  bool cyrillic;
  // The texts the language keeps as English has them: "Save SIS" is the
  // button's name everywhere.
  std::vector<std::string> kept;
};
const Language kLanguages[] = {
    {"de", "Hintergrund:", "Himmel", "R\xC3\xBC" "ckg\xC3\xA4ngig\tStrg+Z",
     "Das Thema vor dem Schlie\xC3\x9F" "en speichern?", false, {"Save SIS", "Magenta"}},
    {"ru", "\xD0\x9E\xD0\xB1\xD0\xBE\xD0\xB8:", "\xD0\x9D\xD0\xB5\xD0\xB1\xD0\xBE",
     "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C\tCtrl+Z",
     "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C", true,
     {"Save SIS"}},
};

bool Kept(const Language& language, const std::string& text) {
  return std::find(language.kept.begin(), language.kept.end(), text) != language.kept.end();
}

// Every control's text and every tab, every menu entry, and the dialogs'
// titles and file types come translated: none is left in English.
TEST_F(FormLogicTest, ControlsMenusAndDialogsComeInTheChosenLanguage) {
  const std::vector<Control> english = Form1Controls(logic_->theme(), test::kAssets);
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.code);
    InLanguage in(language.code);
    const std::vector<Control> controls = Form1Controls(logic_->theme(), test::kAssets);
    ASSERT_EQ(controls.size(), english.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Control& c = controls[i];
      SCOPED_TRACE(c.name);
      if (c.kind == ControlKind::kCombo) {
        // The options' values are what the user types: the same everywhere.
        EXPECT_EQ(c.items, english[i].items);
        EXPECT_EQ(c.text, english[i].text);
        continue;
      }
      // The credits are a name and an address.
      if (std::strcmp(c.name, "Label2") == 0 || c.text.empty() || Kept(language, c.text)) continue;
      EXPECT_NE(c.text, english[i].text);
      if (language.cyrillic) EXPECT_TRUE(test::HasCyrillic(c.text)) << c.text;
      if (std::strcmp(c.name, "Label1") == 0) EXPECT_EQ(c.text, language.label1);
    }
    const auto tabs = std::find_if(controls.begin(), controls.end(), [](const Control& c) {
      return c.kind == ControlKind::kTabStrip;
    });
    ASSERT_NE(tabs, controls.end());
    ASSERT_EQ(tabs->items.size(), std::size_t(kPaletteCount));
    EXPECT_EQ(tabs->items[0], language.first_tab);
    for (int p = 0; p < kPaletteCount; ++p) {
      if (language.cyrillic) EXPECT_TRUE(test::HasCyrillic(tabs->items[p])) << tabs->items[p];
      if (!Kept(language, tabs->items[p])) EXPECT_NE(tabs->items[p], kPaletteCaptions[p]);
    }

    EXPECT_EQ(MenuText(kViewMenu[0]), language.undo_entry);
    std::vector<std::string> entries;
    for (const PlaceMenuEntry& entry : kPlaceMenu) entries.push_back(MenuText(entry));
    for (const ViewMenuEntry& entry : kViewMenu) {
      const std::string text = MenuText(entry);
      // Its caption, a tab, its key.
      ASSERT_NE(text.find('\t'), std::string::npos) << text;
      EXPECT_NE(text.substr(0, text.find('\t')), entry.caption);
      entries.push_back(text);
    }
    for (const std::string& entry : entries)
      if (language.cyrillic) EXPECT_TRUE(test::HasCyrillic(entry)) << entry;
    for (const PlaceMenuEntry& entry : kPlaceMenu) EXPECT_NE(MenuText(entry), entry.caption);

    // The Open and Save dialogs: titles and file types translated, the
    // patterns as they were.
    view_.answer.clear();
    logic_->Command1Click();
    logic_->SaveSisAs();
    ASSERT_EQ(view_.requests.size(), 1u);
    ASSERT_EQ(view_.save_requests.size(), 1u);
    const OpenDialogRequest& open = view_.requests[0];
    EXPECT_NE(std::string(open.filters[0].description), "Images");
    EXPECT_NE(std::string(open.filters[1].description), "All pictures and themes");
    EXPECT_STREQ(open.filters[1].patterns, "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.sis");
    const SaveDialogRequest& save = view_.save_requests[0];
    EXPECT_NE(std::string(save.title), "Save SIS as");
    EXPECT_NE(std::string(save.filter.description), "Installation files");
    EXPECT_STREQ(save.filter.patterns, "*.sis");
    EXPECT_EQ(save.file_name, kInstallationFile);
    view_.requests.clear();
    view_.save_requests.clear();

    // What the phone view draws, in its own font, which has every letter.
    for (const std::string& text : PhoneViewDrawnTexts()) {
      EXPECT_TRUE(PhoneFontDraws(text)) << text;
      if (language.cyrillic) EXPECT_TRUE(test::HasCyrillic(text)) << text;
    }
  }
  // English again after.
  EXPECT_EQ(MenuText(kViewMenu[0]), "Undo\tCtrl+Z");
  EXPECT_EQ(Form1Controls(logic_->theme(), test::kAssets)[0].text, "Install wallpaper:");
}

// The questions and the save's message come in the language chosen, while
// the installation file Save SIS makes is the same byte for byte.
TEST_F(FormLogicTest, QuestionsAndMessagesComeInTheChosenLanguageThePackageDoesNot) {
  // The companion files the package carries, as start-up provides them.
  bool first_time = false;
  Error err;
  ASSERT_TRUE(ProvideCompanionFiles(std::string(SZ_RUN_DIR) + "/", folder_.path(), &first_time, &err))
      << err.message;
  save_sis_ = [](Theme& theme, const Options& options, const ExportSetup& setup) {
    ExportSetup real = setup;
    real.program_folder = SZ_RUN_DIR;  // the converters the build made
    return SaveSis(theme, options, real);
  };
  const std::string package = folder_ / "skinwright.sis", kept = folder_ / "english.sis";
  view_.answer = picture_;
  logic_->Command1Click();
  logic_->Command2Click();
  ASSERT_EQ(view_.messages.size(), 1u);
  ASSERT_FALSE(view_.messages[0].failure) << view_.messages[0].text;
  Bytes english;
  ASSERT_TRUE(ReadWholeFile(package, &english, nullptr));
  ASSERT_TRUE(WriteFileAtomic(kept, english, nullptr));

  for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
    const Language& language = kLanguages[i];
    SCOPED_TRACE(language.code);
    InLanguage in(language.code);
    view_.messages.clear();
    logic_->Command2Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    const std::string& saved = view_.messages[0].text;
    EXPECT_NE(saved.find(package), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Saved the theme"), std::string::npos) << saved;
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(package, &bytes, nullptr));
    EXPECT_TRUE(bytes == english) << "the package differs from the English run's";

    // A change no save wrote, on another palette: the close question.
    view_.tab_index = int(i) + 1;
    logic_->Command1Click();
    view_.questions.clear();
    view_.close_answer = CloseAnswer::kCancel;
    EXPECT_FALSE(logic_->MayClose());
    ASSERT_EQ(view_.questions.size(), 1u);
    EXPECT_EQ(view_.questions[0].rfind(language.close_question_start, 0), 0u) << view_.questions[0];
    // Opening a saved theme over it: the question names the file.
    view_.questions.clear();
    view_.yes = false;
    logic_->ImportFile(kept);
    ASSERT_EQ(view_.questions.size(), 1u);
    const std::string& open = view_.questions[0];
    EXPECT_NE(open.find(kept), std::string::npos) << open;
    EXPECT_EQ(open.find("Open the theme"), std::string::npos) << open;
    if (language.cyrillic) EXPECT_TRUE(test::HasCyrillic(open)) << open;
    logic_->Undo();  // back to what was saved
  }
}

// What goes to the phone is the same in every language: the package script
// and the install notes, and the palettes' names the code keeps.
TEST(FormLanguageTest, WhatGoesToThePhoneStaysEnglish) {
  const std::string script = PackageScriptText("2"), notes = InstallNotesText(),
                    cleanup = CleanupScriptText();
  const std::vector<std::string> names(kPaletteCaptions.begin(), kPaletteCaptions.end());
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.code);
    InLanguage in(language.code);
    // The catalogue is there: the window's texts change.
    ASSERT_NE(std::string(Tr(kPaletteCaptions[0])), "Blue Sky");
    EXPECT_EQ(PackageScriptText("2"), script);
    EXPECT_EQ(InstallNotesText(), notes);
    EXPECT_EQ(CleanupScriptText(), cleanup);
    EXPECT_EQ(std::vector<std::string>(kPaletteCaptions.begin(), kPaletteCaptions.end()), names);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Blue Sky", "Beach", "City", "Magenta"}));
}

}  // namespace
}  // namespace sz
