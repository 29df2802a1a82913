/*
 * Lets the user edit two saver settings in a modal dialog. RunSetup creates and shows it; the
 * first activation loads the stored values into the check boxes, and OK copies them back and
 * writes the file, while Cancel only closes. The base name given to the constructor selects the
 * settings file for both reading and writing.
 */
#include "shell/setup_form.h"

#include <cstdio>

namespace diascope {

namespace {

// The dialog's font: Arial, 12 pixels high, black.
platform::TFont SetupFont() {
  platform::TFont f;
  f.Name = "Arial";
  f.Height = 12;
  f.Color = clBlack;
  return f;
}

}  // namespace

TSetup::TSetup(ui::Loop& loop, std::string base_name)
    : ui::Dialog(loop, kSetupCaption, kSetupClientSize, std::nullopt),
      cbxSilent(*this, Bounds(59, 22, 129, 17), kSuppressSoundCaption),
      cbxHideMouseCursor(*this, Bounds(59, 63, 129, 17), kHideMouseCursorCaption),
      OKButton(*this, Bounds(35, 109, 73, 33), kOkCaption, ui::TBitBtnKind::bkOK),
      CancelButton(*this, Bounds(139, 109, 73, 33), kSetupCancelCaption, ui::TBitBtnKind::bkCancel),
      base_name_(std::move(base_name)) {
  Font = SetupFont();
  OKButton.OnClick = [this] { OKButtonClick(); };
  CancelButton.OnClick = [this] { CancelButtonClick(); };
  SetDefaultButton(&OKButton);
  SetCancelButton(&CancelButton);
  first_activation_ = true;
}

void TSetup::FormActivate() {
  // Later activations must not read the settings again, or they would overwrite ticks the user has
  // changed but not yet confirmed.
  if (!first_activation_) return;
  first_activation_ = false;
  const platform::SaverSettings s = ReadSettings();
  cbxSilent.Checked = s.Silent;
  cbxHideMouseCursor.Checked = s.HideMouseCursor;
  Invalidate();
}

void TSetup::OKButtonClick() {
  // A reference to the shared settings, changed in place. WriteSettings passes on only the base
  // name, so the new values must be stored here before it is called.
  platform::SaverSettings& s = platform::CurrentSettings();
  s.Silent = cbxSilent.Checked;
  s.HideMouseCursor = cbxHideMouseCursor.Checked;
  WriteSettings();
  SetModalResult(ui::TModalResult::mrOk);
}

void TSetup::CancelButtonClick() { SetModalResult(ui::TModalResult::mrCancel); }

platform::SaverSettings TSetup::ReadSettings() { return platform::ReadSettings(base_name_); }

void TSetup::WriteSettings() {
  // The store reports nothing to the user; a settings file that cannot be
  // written is said on stderr only.
  if (!platform::WriteSettings(base_name_))
    std::fprintf(stderr, "diascope: cannot write the settings file %s\n", platform::SettingsFileFor(base_name_).c_str());
}

// Returns 0 after OK and Cancel alike; 1 means only that the dialog could not be created.
int RunSetup(ui::Loop& loop, const std::string& base_name) {
  TSetup setup(loop, base_name);
  if (!setup.Created()) {
    std::fprintf(stderr, "diascope: cannot open the settings dialog: %s\n", setup.CreateError().text.c_str());
    return 1;
  }
  setup.ShowModal();
  return 0;
}

}  // namespace diascope
