#pragma once
// The settings dialog of configure mode, TSetup: "Suppress Sound" and
// "Hide Mouse Cursor" with "Ok" and Cancel. Its first activation reads the
// program's saver settings into the check boxes; "Ok" stores the boxes'
// states, Cancel (Escape, or closing the window) stores nothing.
#include <string>

#include "platform/system/saver_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/loop.h"

namespace diascope {

inline constexpr const char* kSetupCaption = "Screen Saver Setup";
inline constexpr const char* kSuppressSoundCaption = "Suppress Sound";
inline constexpr const char* kHideMouseCursorCaption = "Hide Mouse Cursor";
inline constexpr const char* kOkCaption = "Ok";
inline constexpr const char* kSetupCancelCaption = "Cancel";
inline constexpr TSize kSetupClientSize{248, 161};

class TSetup : public ui::Dialog {
 public:
  // The dialog for the settings of program base name `base_name`, centred
  // on the primary display (FormCreate).
  TSetup(ui::Loop& loop, std::string base_name);

  ui::TCheckBox cbxSilent;
  ui::TCheckBox cbxHideMouseCursor;
  ui::TBitBtn OKButton;
  ui::TBitBtn CancelButton;

  void FormActivate();
  void OKButtonClick();
  void CancelButtonClick();

 protected:
  void FormShow() override { FormActivate(); }
  // The settings store; a subclass may stand in for it.
  virtual platform::SaverSettings ReadSettings();
  virtual void WriteSettings();

 private:
  std::string base_name_;
  bool first_activation_ = true;
};

// Configure mode: the dialog on `loop` until it closes. Exit status 0.
int RunSetup(ui::Loop& loop, const std::string& base_name);

}  // namespace diascope
