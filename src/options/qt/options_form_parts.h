#pragma once
// The pieces every page of Tools > Options is built from: captions from the string table,
// named frames, boxes and labels, and the one writer of pelmo.cfg that all pages share.
#include <QString>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace pelmo {

class ConfigFileWriter;

namespace option_widgets {

QString S(int32_t id);
QGroupBox* Frame(QWidget* parent, const char* name);
QLineEdit* Box(QWidget* parent, const char* name);
QLabel* Label(QWidget* parent, const char* name);
std::string BoxTextOf(const QLineEdit* box);
// A refused field gets the focus with its whole text selected, so the user sees what was typed.
void FocusBox(QLineEdit* box);
// The writer every page stores through; the dialog reads its failures after Apply.
ConfigFileWriter& ConfigWriter();

}  // namespace option_widgets
}  // namespace pelmo
