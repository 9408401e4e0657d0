// Number boxes and a number cell x the forms a user of the C, en_US, de_DE, fr_FR and nl_NL
// locales types a number in (the decimal sign, the other mark, digit grouping, a sign, an
// exponent), typed key by key through the window system's queue into the window reached as
// a user reaches it, then Tab and a click on OK. The judge knows only what the user meant:
// the value stored is that number as its field keeps it (a Single where the files keep one),
// or, for a form that may be read two ways or that the field cannot take, nothing changes and
// a message names the field. A number made of part of the keys fails ("1.250,5" kept as
// 1.2505, "-5" as 5), and so does a box that shows more digits on leaving than were typed.
//
// The symbols are set as the program reads them from those locales (glibc's; fr_FR groups with
// a narrow no-break space, which the program holds as a no-break space and a keyboard types
// as a blank), since the test machine need not have the locales installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/qt/link_form.h"
#include "editors/qt/node_form.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "options/qt/contour_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "shell/qt/mdi_main.h"
#include "support/typed_ahead.h"

namespace pelmo {
namespace {

using test::TypedAhead;

struct Locale {
    const char* name;
    RegionalSymbols symbols;
    const char* groupKey;  // what the user types to group digits ("" for none)
};

const Locale kLocales[] = {
    {"C", {".", "", ".", ""}, ""},        {"en_US", {".", ",", ".", ","}, ","},
    {"de_DE", {",", ".", ",", "."}, "."}, {"fr_FR", {",", "\xA0", ",", "\xA0"}, " "},
    {"nl_NL", {",", ".", ",", "."}, "."},
};

// A way of typing a number: the keys, the number meant, and whether refusing it is right too
// (it may be read two ways, or the field may not take it).
struct Form {
    std::string name, typed;
    double meant;
    bool mayRefuse;
};

std::vector<Form> FormsOf(const Locale& l) {
    const std::string d = l.symbols.decimal, other = d == "," ? "." : ",", g = l.groupKey;
    std::vector<Form> forms = {
        {"the decimal sign", "1250" + d + "5", 1250.5, false},
        {"a small number", "15" + d + "3", 15.3, false},
        {"below one", "0" + d + "4", 0.4, false},
        {"the other mark", "15" + other + "3", 15.3, false},
        {"a minus", "-1250" + d + "5", -1250.5, true},
        {"a plus", "+1250" + d + "5", 1250.5, true},
        {"an exponent", "1" + d + "2505E3", 1250.5, false},
        {"a negative exponent", "12505e-1", 1250.5, false},
        {"grouped the other way", d == "," ? "1,250.5" : "1.250,5", 1250.5, true},
    };
    if (!g.empty()) {
        forms.push_back({"grouped", "1" + g + "250" + d + "5", 1250.5, true});
        forms.push_back({"grouped, no fraction", "1" + g + "250", 1250, true});
        forms.push_back({"grouped twice", "1" + g + "250" + g + "000", 1250000, true});
    }
    return forms;
}

// The key that types the character, as a keyboard gives it.
int KeyOf(char c) {
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    if (c == 'E' || c == 'e') return Qt::Key_E;
    if (c == '.') return Qt::Key_Period;
    if (c == ',') return Qt::Key_Comma;
    if (c == '-') return Qt::Key_Minus;
    if (c == '+') return Qt::Key_Plus;
    if (c == ' ') return Qt::Key_Space;
    return Qt::Key_unknown;
}

void Settle() {
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void Press(QWidget* widget, const QPointF& at) {
    QWindow* window = widget->window()->windowHandle();
    ASSERT_TRUE(window);
    const QPointF local = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    for (const bool down : {true, false})
        QWindowSystemInterface::handleMouseEvent<TypedAhead::Queued>(
            window, local, global, down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
            down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
            Qt::MouseEventNotSynthesized);
    Settle();
}

void ClickOn(QWidget* widget) {
    Press(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

void TypeKeys(const std::string& text) {
    for (char c : text) TypedAhead::Key(KeyOf(c), Qt::NoModifier, QString(QChar(c)));
    Settle();
}

// The significant digits of a number's text before any exponent.
int Digits(const QString& text) {
    int digits = 0;
    bool leading = true;
    for (QChar c : text) {
        if (c == 'E' || c == 'e') break;
        if (!c.isDigit()) continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// A box (or cell) of a window: how the user reaches it, its caption in messages, and the value
// the model holds for it.
struct Box {
    const char* name;
    const char* caption;
    bool single;  // the files keep a Single
    // Opens the window, hands it to `work` with the box's editor focused by a click.
    std::function<void(test::EditorMapTest&, std::function<void(QDialog&, QWidget* ok)>)> open;
    // Gives the box the focus by a click; the box, or null for a cell.
    std::function<QLineEdit*(QDialog&)> focus;
    std::function<double()> stored;
};

class NumberBoxLocalesTest : public test::EditorMapTest {
public:
    void OpenNode(std::function<void(QDialog&, QWidget*)> work) {
        HighlightNodeIndex = FindNodeIndex("J27");
        ASSERT_GT(HighlightNodeIndex, 0);
        main_->NodePopup_Click();
        OnForm<NodeForm>([work](NodeForm& form) { work(form, form.OK); });
        main_->Item("mnuPopEN")->trigger();
    }
    void OpenLink(std::function<void(QDialog&, QWidget*)> work) {
        HighlightLinkIndex = FindLinkIndex("P42");
        ASSERT_GT(HighlightLinkIndex, 0);
        OnForm<LinkForm>([work](LinkForm& form) { work(form, form.OK); });
        mnuPopEL_Click();
    }
    void OpenPolylines(std::function<void(QDialog&, QWidget*)> work) {
        main_->ApplyMenuState("mnuEdit");
        OnForm<ContourForm>([work](ContourForm& form) { work(form, form.cmdOK); });
        main_->Item("mnuEditContour")->trigger();
    }
};

// A click on the tab that holds the box, then on the box.
QLineEdit* ClickOnNodeBox(NodeForm& form, QLineEdit* box) {
    QTabBar* bar = form.tabKnoop->tabBar();
    for (int tab = 0; tab < form.tabKnoop->count(); ++tab)
        if (form.tabKnoop->widget(tab)->isAncestorOf(box) && form.tabKnoop->currentIndex() != tab)
            Press(bar, bar->tabRect(tab).center());
    ClickOn(box);
    return box;
}

template <class Form>
QLineEdit* BoxOf(QDialog& d, QLineEdit* Form::*box) {
    return dynamic_cast<Form&>(d).*box;
}

int32_t J27() {
    return FindNodeIndex("J27");
}

template <class Record, class Field>
double NamedValue(const VArray<Record>& records, Field Record::*field, double none) {
    for (int32_t i = 1; !records.Empty() && i <= records.UBound(); ++i)
        if (records(i).NodeName.Trimmed() == "J27") return records(i).*field;
    return none;
}

std::vector<Box> Boxes() {
    auto node = [](QLineEdit* NodeForm::*box) {
        return
            [box](QDialog& d) { return ClickOnNodeBox(dynamic_cast<NodeForm&>(d), BoxOf<NodeForm>(d, box)); };
    };
    auto link = [](QLineEdit* LinkForm::*box) {
        return [box](QDialog& d) {
            ClickOn(BoxOf<LinkForm>(d, box));
            return BoxOf<LinkForm>(d, box);
        };
    };
    auto openNode = [](test::EditorMapTest& t, std::function<void(QDialog&, QWidget*)> w) {
        static_cast<NumberBoxLocalesTest&>(t).OpenNode(std::move(w));
    };
    auto openLink = [](test::EditorMapTest& t, std::function<void(QDialog&, QWidget*)> w) {
        static_cast<NumberBoxLocalesTest&>(t).OpenLink(std::move(w));
    };
    return {
        {"ground level", "Ground level", false, openNode, node(&NodeForm::NdMV), [] { return NodeZ(J27()); }},
        {"pressure threshold", "Pressure threshold", true, openNode, node(&NodeForm::PressSet),
         [] { return NamedValue(PressureSettings, &PressureSetting::Setting, DefaultPressureThreshold); }},
        {"demand", "Consumption category 1, average demand", true, openNode,
         [](QDialog& d) {
             auto& form = dynamic_cast<NodeForm&>(d);
             return ClickOnNodeBox(form, form.Demand[0]);
         },
         [] { return double(NodeDemands(1, J27()).AvgDemand); }},
        {"initial concentration", "Initial concentration", true, openNode, node(&NodeForm::IniQua),
         [] { return NamedValue(InitialQualities, &InitialQuality::InitialQuality, 0); }},
        {"concentration at source", "Concentration at source", true, openNode, node(&NodeForm::SourceConc),
         [] { return NamedValue(QualitySources, &QualitySource::Concentration, 0); }},
        {"length", "Length", true, openLink, link(&LinkForm::Lgth),
         [] { return double(LinkLengths(FindLinkIndex("P42"))); }},
        {"diameter", "Diameter", true, openLink, link(&LinkForm::Diam),
         [] { return double(LinkDiameters(FindLinkIndex("P42"))); }},
        {"roughness", "Wall r.c.", true, openLink, link(&LinkForm::Rc),
         [] { return double(LinkRoughness(FindLinkIndex("P42"))); }},
        {"local loss", "Additional losses", true, openLink, link(&LinkForm::PVc),
         [] { return double(LinkLocalLosses(FindLinkIndex("P42"))); }},
        {"polyline X", "X coordinate", true,
         [](test::EditorMapTest& t, std::function<void(QDialog&, QWidget*)> w) {
             static_cast<NumberBoxLocalesTest&>(t).OpenPolylines(std::move(w));
         },
         [](QDialog& d) {
             SpreadGrid* grid = dynamic_cast<ContourForm&>(d).Grid1;
             grid->setFocus();
             grid->SetActiveCell(1, 1);
             Settle();
             return static_cast<QLineEdit*>(nullptr);
         },
         [] { return ContourLines(1).Points(1).X; }},
    };
}

TEST_F(NumberBoxLocalesTest, ANumberTypedIsStoredAsMeantOrRefusedWholeNamingTheField) {
    AppObject().Settings().Qualflag = 1;
    std::vector<std::string> said;
    ModalScript::SetUnscriptedAnswer([&said](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) said.push_back(FromQ(box->text()));
        d->reject();
    });
    int cases = 0;
    for (const Locale& locale : kLocales) {
        test::ScopedRegional regional(locale.symbols);
        for (const Box& box : Boxes()) {
            for (const Form& form : FormsOf(locale)) {
                SCOPED_TRACE(std::string(locale.name) + ", " + box.name + ", " + form.name + ": \"" +
                             form.typed + "\"");
                said.clear();
                const double before = box.stored();
                QString shown;
                bool closed = false;
                box.open(*this, [&](QDialog& d, QWidget* ok) {
                    d.activateWindow();
                    QApplication::setActiveWindow(&d);
                    Settle();
                    QLineEdit* edit = box.focus(d);
                    TypeKeys(form.typed);
                    TypedAhead::Key(Qt::Key_Tab);
                    Settle();
                    if (edit) shown = edit->text();
                    ClickOn(ok);
                    closed = !d.isVisible();
                });
                ++cases;
                const double meant = box.single ? double(float(form.meant)) : form.meant;
                const double after = box.stored();
                if (closed && after == meant) {
                    // Left, the box shows what was typed or the number as its field keeps it,
                    // in no more digits than were typed.
                    if (!shown.isNull()) {
                        EXPECT_LE(Digits(shown), Digits(ToQ(form.typed))) << FromQ(shown);
                    }
                    continue;
                }
                EXPECT_TRUE(form.mayRefuse)
                    << "not stored: " << after << ", said: " << (said.empty() ? "" : said[0]);
                EXPECT_FALSE(closed) << "closed with " << after << " stored";
                EXPECT_EQ(after, before) << "a refused number changed the element";
                bool named = false;
                for (const std::string& m : said)
                    named = named || QString::fromStdString(m).startsWith(box.caption, Qt::CaseInsensitive);
                EXPECT_TRUE(named) << (said.empty() ? "nothing said" : said[0]);
            }
        }
    }
    EXPECT_GT(cases, 300);
}

// 15.3 or 0.4 typed into a box kept as a Single, then Tab: the box shows what was typed (never
// the Single's every digit), OK stores it, and the value put back leaves the node as it was.
TEST_F(NumberBoxLocalesTest, ASingleFieldShowsWhatWasTypedAndTakesItsOldValueBack) {
    AppObject().Settings().Qualflag = 1;
    const std::vector<Box> boxes = Boxes();
    for (const Box& box : boxes) {
        if (std::string(box.name) != "pressure threshold" &&
            std::string(box.name) != "initial concentration" &&
            std::string(box.name) != "concentration at source")
            continue;
        for (const char* typed : {"15.3", "0.4"}) {
            SCOPED_TRACE(std::string(box.name) + " " + typed);
            const double before = box.stored();
            QString original;
            for (const std::string& text : {std::string(typed), std::string()}) {
                bool closed = false;
                QString shown;
                box.open(*this, [&](QDialog& d, QWidget* ok) {
                    d.activateWindow();
                    QApplication::setActiveWindow(&d);
                    Settle();
                    QLineEdit* edit = box.focus(d);
                    ASSERT_TRUE(edit);
                    if (text.empty()) {
                        TypeKeys(FromQ(original));  // put back
                    } else {
                        original = edit->text();
                        TypeKeys(text);
                    }
                    TypedAhead::Key(Qt::Key_Tab);
                    Settle();
                    shown = edit->text();
                    ClickOn(ok);
                    closed = !d.isVisible();
                });
                EXPECT_TRUE(closed);
                if (!text.empty()) {
                    EXPECT_EQ(FromQ(shown), text);
                    EXPECT_EQ(box.stored(), double(float(std::stod(text))));
                } else {
                    EXPECT_EQ(shown, original);
                    EXPECT_EQ(box.stored(), before);
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelmo
