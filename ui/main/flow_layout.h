#pragma once
// A layout that places its items left to right and starts a new line when the
// next one does not fit. Sections of the main column use it so that a narrow
// window (or a long Myanmar label, or a huge figure) wraps them onto more lines
// instead of pushing controls past the window's edge.
//
// Two ways of filling a line:
// - Natural: each item keeps its preferred width; items whose horizontal size
//   policy expands share what the line leaves over. Lines may be centred.
// - Uniform: equal columns, as many as the widest item allows, spread over
//   rows of balanced length (8 buttons that need two rows become 4 + 4). Every
//   cell is stretched to its column's width.

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace korvi::ui {

class FlowLayout : public QLayout {
public:
    enum class Fill { Natural, Uniform };

    explicit FlowLayout(QWidget *parent = nullptr, int h_spacing = 8, int v_spacing = 6, Fill fill = Fill::Natural)
        : QLayout(parent), h_spacing_(h_spacing), v_spacing_(v_spacing), fill_(fill) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override {
        for (QLayoutItem *item : items_) delete item;
    }

    void set_spacing(int h_spacing, int v_spacing) {
        h_spacing_ = h_spacing;
        v_spacing_ = v_spacing;
        invalidate();
    }
    // Where an item sits in a line taller than itself (default: bottom);
    // setAlignment(widget, ...) overrides it for one item.
    void set_vertical_alignment(Qt::Alignment a) {
        v_align_ = a;
        invalidate();
    }
    // Natural lines without expanding items are centred instead of left-aligned.
    void set_centred(bool centred) {
        centred_ = centred;
        invalidate();
    }

    // Puts `w` at position `index` among the items (addWidget appends).
    void insert_widget(int index, QWidget *w) {
        addChildWidget(w);
        items_.insert(items_.begin() + std::clamp(index, 0, count()), new QWidgetItem(w));
        invalidate();
    }

    void addItem(QLayoutItem *item) override {
        items_.push_back(item);
        invalidate();
    }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override { return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr; }
    QLayoutItem *takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem *item = items_[std::size_t(i)];
        items_.erase(items_.begin() + i);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width != cached_width_) {
            cached_width_ = width;
            cached_height_ = arrange(QRect(0, 0, width, 0), false);
        }
        return cached_height_;
    }
    void invalidate() override {
        cached_width_ = -1;
        QLayout::invalidate();
    }
    // Everything on one line.
    QSize sizeHint() const override {
        int w = 0, h = 0, n = 0, widest = 0;
        for (const QLayoutItem *item : visible()) {
            const QSize s = item->sizeHint();
            w += s.width();
            widest = std::max(widest, s.width());
            h = std::max(h, s.height());
            ++n;
        }
        if (fill_ == Fill::Uniform) w = widest * n;
        if (n > 1) w += (n - 1) * h_spacing_;
        return QSize(w, h).grownBy(contentsMargins());
    }
    // One item per line at the narrowest.
    QSize minimumSize() const override {
        QSize s(0, 0);
        for (const QLayoutItem *item : visible()) s = s.expandedTo(item->minimumSize());
        return s.grownBy(contentsMargins());
    }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    struct Cell {
        QLayoutItem *item;
        int width;
    };

    std::vector<QLayoutItem *> visible() const {
        std::vector<QLayoutItem *> out;
        // An item that asks for no width (an empty area waiting for content)
        // takes no spacing either.
        for (QLayoutItem *item : items_)
            if (!item->isEmpty() && item->sizeHint().width() > 0) out.push_back(item);
        return out;
    }

    static int preferred_width(const QLayoutItem *item, int line_width) {
        const int min = item->minimumSize().width();
        return std::max(min, std::min(item->sizeHint().width(), line_width));
    }
    static int height_at(const QLayoutItem *item, int width) {
        int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        return std::clamp(h, item->minimumSize().height(), std::max(item->minimumSize().height(),
                                                                     item->maximumSize().height()));
    }

    std::vector<std::vector<Cell>> natural_lines(int width) const {
        std::vector<std::vector<Cell>> lines;
        std::vector<Cell> line;
        int used = 0;
        for (QLayoutItem *item : visible()) {
            const int w = preferred_width(item, width);
            if (!line.empty() && used + h_spacing_ + w > width) {
                lines.push_back(std::move(line));
                line.clear();
                used = 0;
            }
            used += (line.empty() ? 0 : h_spacing_) + w;
            line.push_back({item, w});
        }
        if (!line.empty()) lines.push_back(std::move(line));
        // Expanding items share what is left of their line.
        for (auto &l : lines) {
            int left = width - (int(l.size()) - 1) * h_spacing_;
            std::vector<Cell *> growing;
            for (auto &c : l) {
                left -= c.width;
                if (c.item->widget() && (c.item->widget()->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag))
                    growing.push_back(&c);
            }
            for (std::size_t i = 0; left > 0 && i < growing.size(); ++i) {
                const int share = left / int(growing.size() - i);
                Cell &c = *growing[i];
                const int grown = std::min(c.width + share, std::max(c.width, c.item->maximumSize().width()));
                left -= grown - c.width;
                c.width = grown;
            }
        }
        return lines;
    }

    std::vector<std::vector<Cell>> uniform_lines(int width) const {
        const auto items = visible();
        std::vector<std::vector<Cell>> lines;
        if (items.empty()) return lines;
        const int n = int(items.size());
        int widest = 0;
        for (const QLayoutItem *item : items) widest = std::max(widest, preferred_width(item, width));
        int columns = std::clamp((width + h_spacing_) / std::max(1, widest + h_spacing_), 1, n);
        const int rows = (n + columns - 1) / columns;
        columns = (n + rows - 1) / rows;  // balanced rows
        const int cell = std::max(widest > width ? width : 0, (width - (columns - 1) * h_spacing_) / columns);
        for (int i = 0; i < n; ++i) {
            if (i % columns == 0) lines.emplace_back();
            lines.back().push_back({items[std::size_t(i)], cell});
        }
        return lines;
    }

    // Places the items in `rect` (when `apply`) and returns the height used.
    int arrange(const QRect &rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        const int width = std::max(1, area.width());
        const auto lines = fill_ == Fill::Uniform ? uniform_lines(width) : natural_lines(width);
        int y = area.y();
        for (std::size_t li = 0; li < lines.size(); ++li) {
            const auto &line = lines[li];
            int line_h = 0, line_w = (int(line.size()) - 1) * h_spacing_;
            for (const Cell &c : line) {
                line_h = std::max(line_h, height_at(c.item, c.width));
                line_w += c.width;
            }
            if (li > 0) y += v_spacing_;
            if (apply) {
                int x = area.x() + (centred_ && fill_ == Fill::Natural ? std::max(0, (width - line_w) / 2) : 0);
                for (const Cell &c : line) {
                    const int h = height_at(c.item, c.width);
                    Qt::Alignment align = c.item->alignment() & Qt::AlignVertical_Mask;
                    if (!align) align = v_align_;
                    int top = y;
                    if (align & Qt::AlignBottom) top = y + line_h - h;
                    else if (align & Qt::AlignVCenter) top = y + (line_h - h) / 2;
                    c.item->setGeometry(QRect(x, top, c.width, h));
                    x += c.width + h_spacing_;
                }
            }
            y += line_h;
        }
        return y - area.y() + m.top() + m.bottom();
    }

    std::vector<QLayoutItem *> items_;
    int h_spacing_, v_spacing_;
    Fill fill_;
    Qt::Alignment v_align_ = Qt::AlignBottom;
    bool centred_ = false;
    mutable int cached_width_ = -1;
    mutable int cached_height_ = 0;
};

}  // namespace korvi::ui
