#pragma once
// The spreadsheet grid of the editors, tables and reports: a QTableWidget with the
// operations those windows call. Positions are counted as the windows count them: row 0 is
// the heading row and column 0 the heading column; data cells start at row 1, column 1.
//
// Cells have a type (edit text, floating number, whole number, static text), limits and a
// number of decimals, a lock, colours and an alignment; a type set on every row of a column
// also holds for rows added later. Inserting or deleting a row or column keeps the number
// of rows and columns (an inserted row pushes the last one out, a deleted row leaves an
// empty one at the end): callers raise or lower MaxRows/MaxCols themselves.
//
// Text is what a cell shows: numbers in the regional format with the cell's decimals.
// HeldText is what a number cell holds, as it was given (the window's text, or what was
// typed or pasted): the text shows it rounded, and never stands in for it. Value is the
// held number in locale-free form ("1.5"), or the text of a text cell.
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

enum : int32_t { kCellEdit = 1, kCellFloat = 2, kCellInteger = 3, kCellStaticText = 5 };
enum : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };
enum : int32_t { kVAlignTop = 0, kVAlignBottom = 1, kVAlignCenter = 2 };

struct GridCellType {
    int32_t type = kCellEdit;
    int32_t maxLength = 0;  // edit cells: 0 for the editor's own limit
    double min = -1e300;    // numeric cells
    double max = 1e300;
    int32_t decimals = 2;    // floating cells
    bool separator = false;  // floating cells: digit grouping shown
    int32_t hAlign = -1;     // -1: numbers right, text left
    int32_t vAlign = kVAlignCenter;
    bool wordWrap = false;
    // Numeric cells: the row of the table of limits the cell's value is checked by, by its
    // name (model/qt/number_rows.h); every number cell of a window has one.
    std::string row;

    // maxLength 0: as long as the cell's editor takes (SpreadGrid::kLongestCellText).
    static GridCellType Edit(int32_t maxLength = 0);
    static GridCellType Float(double min, double max, int32_t decimals);
    static GridCellType Integer(double min, double max);
    static GridCellType StaticText();
};

class SpreadGrid : public QTableWidget {
public:
    explicit SpreadGrid(QWidget* parent = nullptr);

    // The longest text a cell's editor takes typed (a one-line box's own limit), and so the
    // longest a text cell of no length of its own takes pasted.
    static constexpr int32_t kLongestCellText = 32767;

    // ---- Size
    int32_t MaxRows() const { return rowCount(); }
    void SetMaxRows(int32_t rows);
    int32_t MaxCols() const { return columnCount(); }
    void SetMaxCols(int32_t cols);
    // The last row with text in any data cell; 0 when every cell is empty.
    int32_t DataRowCnt() const;

    // ---- Cells (row 0 and column 0 are the headings)
    std::string Text(int32_t col, int32_t row) const;
    void SetText(int32_t col, int32_t row, const std::string& text);
    std::string Value(int32_t col, int32_t row) const;
    // What a number cell holds, unrounded; a text cell's text. A cell typed or pasted back to
    // the text it showed when the window last set it holds again what the window gave it.
    std::string HeldText(int32_t col, int32_t row) const;
    // The number in a cell; false when the cell is empty or holds no number.
    bool NumberAt(int32_t col, int32_t row, double& value) const;
    // A block as text: cells separated by tabs, rows by carriage returns. Setting fills the
    // block from the top left; rows may end in CR, LF or CR LF.
    std::string Clip(int32_t col, int32_t row, int32_t col2, int32_t row2) const;
    void SetClip(int32_t col, int32_t row, int32_t col2, int32_t row2, const std::string& text);
    // Empties the text of a block (-1 for all rows or all columns); types stay.
    void ClearText(int32_t col, int32_t row, int32_t col2, int32_t row2);

    // ---- Cell formats over blocks; row -1 (or col -1) means every row (column), now and later.
    void SetCellType(int32_t col, int32_t row, int32_t col2, int32_t row2, const GridCellType& type);
    GridCellType CellType(int32_t col, int32_t row) const;
    void SetLock(int32_t col, int32_t row, int32_t col2, int32_t row2, bool locked);
    bool Locked(int32_t col, int32_t row) const;
    // With protection on (the default), locked cells cannot be edited.
    // KEEP-UNUSED: tests set up an unprotected grid with it.
    void SetProtect(bool on) { protect_ = on; }
    void SetBackColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color);
    void SetForeColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color);
    void SetHAlign(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t align);
    std::optional<int32_t> BackColor(int32_t col, int32_t row) const;
    std::optional<int32_t> ForeColor(int32_t col, int32_t row) const;

    // ---- Layout
    // Widths in characters of the grid's font (the width of "0"); column 0 is the heading column.
    double ColWidth(int32_t col) const;
    void SetColWidth(int32_t col, double chars);
    void SetColHidden(int32_t col, bool hidden);
    bool ColHidden(int32_t col) const;
    void SetDisplayRowHeaders(bool shown);
    void SetDisplayColHeaders(bool shown);
    // The background of the heading row and column (red in the low byte).
    void SetShadowColor(int32_t color);
    // Off: changes are not drawn until it is switched on again.
    void SetReDraw(bool on);
    // Tab moves from cell to cell (on) or to the next control (off).
    void SetProcessTab(bool on);

    // ---- Active cell and selection
    int32_t ActiveCol() const;
    int32_t ActiveRow() const;
    void SetActiveCell(int32_t col, int32_t row);
    // The selected block (the active cell when nothing else is selected).
    void SelectedBlock(int32_t& col, int32_t& row, int32_t& col2, int32_t& row2) const;
    void SetSelection(int32_t col, int32_t row, int32_t col2, int32_t row2);

    // ---- Actions
    // Inserts an empty row before row; the last row is pushed out. Formats move with rows.
    void InsertRow(int32_t row);
    // Deletes the row; the rows below move up and an empty row comes at the end.
    void DeleteRow(int32_t row);
    void InsertCol(int32_t col);
    void DeleteCol(int32_t col);
    // The selected cells to the clipboard as text (tabs and CR LF); cut also empties them.
    void ClipboardCopy();
    void ClipboardCut();
    // What a paste refused: clipboard rows beyond the most rows the grid may hold, and cells
    // that do not fit (no number, beyond the cell's limits or length, past the last column).
    struct PasteOutcome {
        int32_t rowsPasted = 0;
        int32_t rowsRefused = 0;  // rows holding text beyond the limit
        int32_t rowLimit = 0;
        int32_t cellsRefused = 0;
        int32_t firstCol = 0, firstRow = 0;  // the first refused cell, where it would have gone
        std::string firstText;
        bool firstReadOnly = false;  // ... a cell that cannot be changed
        std::string firstOutside;    // ... a character the files cannot hold, named ("U+0141")
        bool Refused() const { return rowsRefused > 0 || cellsRefused > 0; }
    };
    // Clipboard text into the cells from the active cell on. The grid grows as far as the
    // paste row limit to hold the rows pasted; locked and static cells keep their text (a
    // different text pasted over one is refused); a cell that does not fit is left
    // unchanged. What was refused goes to PasteRefused.
    PasteOutcome ClipboardPaste();
    // The same for a text that came another way (a cell editor's paste of several cells, a
    // drop on it, the middle button). As Qt gives it, a cell holding a character without a
    // Windows-1252 form is refused (the files cannot keep it), not taken as "?".
    PasteOutcome PasteText(const std::string& text);
    PasteOutcome PasteText(const QString& text);
    // The most rows a paste may grow the grid to; 0 (the default): a paste adds no rows.
    void SetPasteRowLimit(int32_t rows) { pasteRowLimit_ = rows; }
    // Whether a text typed or pasted fits the cell: no control character (no key types one
    // into a cell), a number of the cell's kind within its limits in a number cell (read by
    // ParseTypedNumber, as every window reads a number), no more than the cell's length in a
    // text cell, and nothing CellRefusal refuses.
    bool Fits(int32_t col, int32_t row, const std::string& text) const;
    // Ends the editing of a cell still open; false when what was typed was refused (the
    // refusal given through EditRefused and the cell edited again on that text).
    bool ConfirmEdits();
    // The action codes of the windows: 0 make the active cell (col, row) active, 4 delete
    // column col, 5 delete row row, 6 insert column, 7 insert row, 22 copy, 24 paste, 25 cut.
    void Action(int32_t code, int32_t col, int32_t row);

    // Set by every edit of the user (typing, paste, cut).
    bool ChangeMade() const { return changeMade_; }

    // Text tips: over a cell, TextTipFetch may give the text to show (after the delay the
    // platform uses for tool tips), in the font and colours given here.
    void SetTextTips(bool on, int32_t delayMs);
    void SetTextTipStyle(const std::string& fontName, double pointSize, int32_t backColor, int32_t foreColor);

    // ---- Events (all optional)
    // The active cell moves to (newCol, newRow), or leaves the grid (-1, -1); cancel keeps it.
    std::function<void(int32_t col, int32_t row, int32_t newCol, int32_t newRow, bool& cancel)> LeaveCell;
    std::function<void(int16_t& keyAscii)> KeyPress;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyDown;
    std::function<void(int16_t button, int16_t shift, double x, double y)> MouseDown;
    // A cell's text changed by the user.
    std::function<void(int32_t col, int32_t row)> Change;
    // Editing of a cell starts (mode 1) or ends (mode 0, changeMade when its text changed).
    std::function<void(int32_t col, int32_t row, int32_t mode, bool changeMade)> EditMode;
    // The user tried to move past the last cell (next) or before the first (not next).
    std::function<void(bool next)> Advance;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<void(int32_t col, int32_t row, bool& show, std::string& tip)> TextTipFetch;
    // A text typed into a cell that does not fit it: the handler says why (unset: a beep);
    // afterwards the cell is edited again on that text.
    std::function<void(int32_t col, int32_t row, const std::string& text)> EditRefused;
    // After a paste that refused rows or cells (unset: a beep).
    std::function<void(const PasteOutcome& outcome)> PasteRefused;
    // What a cell refuses beyond its type, typed or pasted: why, or "" (unset: nothing more),
    // as a window's key filter on the cell would refuse it.
    std::function<std::string(int32_t col, int32_t row, const std::string& text)> CellRefusal;

    // A cell as a message names it: CellCaption's, else the column's heading and the row.
    std::function<std::string(int32_t col, int32_t row)> CellCaption;
    std::string CellName(int32_t col, int32_t row) const;

    // The check of a number cell that carries a row of the table of limits, on its text ("" takes
    // it): the program sets it once (model/qt/number_rows.h), so that a cell keeps a number as
    // typed or refuses it, as a box of that row does.
    using RowCheck = std::function<std::string(const std::string& row, const std::string& text)>;
    static void SetRowCheck(RowCheck check);
    static std::string RowRefusal(const std::string& row, const std::string& text);

    // Used by the cell editor.
    bool CommitUserText(int32_t col, int32_t row, const std::string& text);
    bool Editable(int32_t col, int32_t row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    struct CellFormat {
        GridCellType type;
        bool locked = false;
        std::optional<int32_t> back;
        std::optional<int32_t> fore;
    };
    friend class SpreadGridDelegate;

    const CellFormat& FormatAt(int32_t col, int32_t row) const;
    template <class F>
    void ForBlock(int32_t col, int32_t row, int32_t col2, int32_t row2, F&& change);
    void NormaliseBlock(int32_t& col, int32_t& row, int32_t& col2, int32_t& row2) const;
    std::string FormatForCell(int32_t col, int32_t row, const std::string& text, bool& ok) const;
    void StoreCell(int32_t col, int32_t row, const std::string& text, const std::string& value,
                   const std::string& held = {});
    // A text given to the cell by the window (user false: what the cell then holds is also
    // what it was given) or by the user's typing or paste.
    void PutText(int32_t col, int32_t row, const std::string& text, bool user);
    // The cell shown again in its (new) type, holding what it held.
    void Reformat(int32_t col, int32_t row);
    void OnCurrentCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void UserEdited(int32_t col, int32_t row);
    // A paste's block of cells, each cell's text as Windows-1252, or as UTF-8 where `utf8`.
    PasteOutcome PasteBlock(std::string_view text, bool utf8);
    // A typed text the cell refused, given once the cell's editor has closed.
    struct RefusedEdit {
        int32_t col = 0, row = 0;
        std::string text;
    };
    void NoteRefusedEdit(int32_t col, int32_t row, const std::string& text);
    bool GiveRefusedEdit();

    std::vector<CellFormat> colFormats_;                             // index = column (0 unused)
    std::map<std::pair<int32_t, int32_t>, CellFormat> cellFormats_;  // (row, col) overrides
    std::string cornerText_;
    bool protect_ = true;
    bool editModeReplace_ = true;
    bool changeMade_ = false;
    bool movingBack_ = false;
    bool tipsOn_ = false;
    int32_t tipDelay_ = 500;
    std::string tipFont_;
    double tipPointSize_ = 0;
    int32_t tipBack_ = -1;
    int32_t tipFore_ = -1;
    int32_t pasteRowLimit_ = 0;
    std::optional<RefusedEdit> refusedEdit_;
    std::optional<std::string> reopenText_;  // the text a cell edited again starts from
};

}  // namespace pelmo
