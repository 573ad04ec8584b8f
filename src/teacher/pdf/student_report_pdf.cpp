/*
 * Renders a StudentReport into PDF bytes in memory, then writes them to disk as a separate step.
 * ReportPainter holds a vertical cursor, `y_`, that the drawing methods move down as they go, so
 * the order of calls is the order on the page. Before drawing, they ask need() for room, which
 * starts a new page when the block would not fit and repeats the header of a table in progress.
 * Lengths are in points, which relies on the writer's resolution being set to 72 before the
 * painter is built.
 */
#include "teacher/pdf/student_report_pdf.h"

#include "base/atomic_file.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

namespace velora {

namespace {

QString qs(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Lays the report out page by page, in points (1/72 inch).
class ReportPainter {
public:
    explicit ReportPainter(QPdfWriter& writer) : writer_(writer), painter_(&writer) {
        painter_.setRenderHint(QPainter::Antialiasing);
        // The area inside the margins; the painter's origin is its top left corner, so x runs from
        // 0 to width_ and y from 0 to height_.
        const QSizeF page = writer.pageLayout().paintRect(QPageLayout::Point).size();
        width_ = page.width();
        height_ = page.height();
    }

    void title(const QString& text) { line(text, font(18, true), 8); }
    void heading(const QString& text) {
        // The gap above is added before the room is checked, so it disappears when the heading
        // opens a new page.
        y_ += 10;
        // 40 points keep the heading and the rule under it on the same page.
        need(40);
        line(text, font(13, true), 4);
        painter_.setPen(QPen(Qt::black, 0.8));
        painter_.drawLine(QPointF(0, y_), QPointF(width_, y_));
        y_ += 6;
    }
    void text(const QString& value) { line(value, font(10), 3); }

    // Draws scores from 0 to 100 in a frame, joined by a line in the order of the results. The
    // block takes 200 points: the frame is 170 high and starts 6 down, which leaves 24 below it
    // for the two dates. Without any score only the frame, its scale and the dates appear.
    void chart(const StudentReport& report) {
        const double h = 200;
        need(h + 20);
        // 36 points on the left hold the scale's numbers, right-aligned in a box 32 wide; 10 stay
        // free on the right.
        const QRectF area(36, y_ + 6, width_ - 46, h - 30);
        painter_.setFont(font(8));
        painter_.setPen(QPen(Qt::black, 0.6));
        painter_.drawRect(area);
        for (int score = 0; score <= 100; score += 25) {
            // y grows downwards, so the height is taken off the bottom: a score of 50 lies 85
            // points above it.
            const double y = area.bottom() - area.height() * score / 100.0;
            painter_.setPen(QPen(QColor(170, 170, 170), 0.4, score == 0 || score == 100 ? Qt::SolidLine : Qt::DotLine));
            painter_.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            painter_.setPen(Qt::black);
            painter_.drawText(QRectF(0, y - 6, 32, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(score));
        }
        // Placed by date when every date reads, else one step per result.
        const auto& rows = report.results;
        // The last condition keeps the divisor below above zero: results that all share one moment
        // are spaced by index instead. The size test comes before front() and back(), which need a
        // row. Placing by date expects the rows oldest first.
        const bool by_date =
            std::all_of(rows.begin(), rows.end(), [](const auto& e) { return e.seconds.has_value(); }) &&
            rows.size() > 1 && *rows.back().seconds > *rows.front().seconds;
        std::vector<QPointF> points;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].score) {
                // A result without a score gets no point and the line joins its neighbours, but it
                // still counts in the spacing by index.
                continue;
            }
            // A single result stands in the middle. By date, results on days 0, 10 and 40 give 0,
            // 0.25 and 1; by index they would give 0, 0.5 and 1.
            double fraction = 0.5;
            if (by_date) {
                fraction = static_cast<double>(*rows[i].seconds - *rows.front().seconds) /
                           static_cast<double>(*rows.back().seconds - *rows.front().seconds);
            } else if (rows.size() > 1) {
                fraction = static_cast<double>(i) / static_cast<double>(rows.size() - 1);
            }
            // 8 points are kept free at each end, so that the first and last circles do not touch
            // the frame.
            const double x = area.left() + 8 + (area.width() - 16) * fraction;
            const double score = std::clamp(static_cast<double>(*rows[i].score), 0.0, 100.0);
            points.emplace_back(x, area.bottom() - area.height() * score / 100.0);
        }
        painter_.setPen(QPen(Qt::black, 1.4));
        for (std::size_t i = 1; i < points.size(); ++i) {
            painter_.drawLine(points[i - 1], points[i]);
        }
        // The circles are drawn after the line and filled with white, which hides the line inside
        // them.
        painter_.setBrush(Qt::white);
        for (const QPointF& p : points) {
            painter_.drawEllipse(p, 2.6, 2.6);
        }
        // The brush stays set on the painter, so it is cleared for whatever is drawn next.
        painter_.setBrush(Qt::NoBrush);
        painter_.setPen(Qt::black);
        painter_.drawText(QRectF(area.left(), area.bottom() + 3, area.width() / 2, 12), Qt::AlignLeft,
                          qs(report.first_day));
        painter_.drawText(QRectF(area.center().x(), area.bottom() + 3, area.width() / 2, 12), Qt::AlignRight,
                          qs(report.last_day));
        // Moves by the full block height, whatever was drawn in it; the drawing above left `y_`
        // alone.
        y_ += h;
    }

    // A table with a header row; rows go on to the next page, the header repeated.
    void table(const QStringList& headings, const std::vector<double>& widths, const std::vector<QStringList>& rows) {
        const double row_h = 15;
        const auto draw_row = [&](const QStringList& cells, bool bold) {
            // Must come before setFont: a page break redraws the header in bold, and that font
            // would otherwise stay for this row.
            need(row_h);
            painter_.setFont(font(9, bold));
            double x = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const double w = width_ * widths[static_cast<std::size_t>(c)];
                // Text too long for its column is cut with an ellipsis rather than wrapped,
                // because the rows have a fixed height. The 6 points are the padding, 3 on each
                // side.
                const QString shown =
                    QFontMetrics(painter_.font()).elidedText(cells[c], Qt::ElideRight, static_cast<int>(w - 6));
                painter_.setPen(Qt::black);
                painter_.drawText(QRectF(x + 3, y_, w - 6, row_h), Qt::AlignVCenter | Qt::AlignLeft, shown);
                x += w;
            }
            y_ += row_h;
            painter_.setPen(QPen(bold ? Qt::black : QColor(150, 150, 150), bold ? 0.8 : 0.3));
            painter_.drawLine(QPointF(0, y_), QPointF(width_, y_));
        };
        // The stored function reaches draw_row by reference, so it must not outlive this call; it
        // is cleared after the last row.
        header_ = [&, headings] {
            draw_row(headings, true);
        };
        draw_row(headings, true);
        for (const QStringList& row : rows) {
            draw_row(row, false);
        }
        header_ = nullptr;
    }

private:
    QFont font(int size, bool bold = false) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(size);
        f.setBold(bold);
        // No shaping, so no ligature: "fi" stays two letters for search and copy.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    // Measures the wrapped text first, so that the whole paragraph moves to the next page when it
    // does not fit in what is left of this one. `after` is the gap left below it.
    void line(const QString& value, const QFont& f, double after) {
        painter_.setFont(f);
        const QFontMetricsF metrics(f);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width_, 10000), Qt::TextWordWrap, value);
        need(bounds.height());
        painter_.setPen(Qt::black);
        painter_.drawText(QRectF(0, y_, width_, bounds.height()), Qt::TextWordWrap, value);
        y_ += bounds.height() + after;
    }
    void need(double h) {
        if (y_ + h <= height_) {
            return;
        }
        writer_.newPage();
        y_ = 0;
        if (header_) {
            // The header is drawn through draw_row, which calls need() again. Taking `header_` out
            // first means that nested call finds none to repeat; it is put back for the next page
            // break.
            auto again = std::move(header_);
            header_ = nullptr;
            again();
            header_ = std::move(again);
        }
    }

    QPdfWriter& writer_;
    // Its destructor ends the painting, which completes the document, so it has to go before the
    // writer and the buffer.
    QPainter painter_;
    double width_ = 0;
    double height_ = 0;
    // Top of the next block, measured down from the top of the current page's printable area.
    double y_ = 0;
    // Repeats the header of the table being drawn; empty outside table().
    std::function<void()> header_;
};

// Keeps an unknown count apart from zero: no value gives an empty text, 0 gives "0".
QString count_or_blank(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QString();
}

} // namespace

std::string student_report_pdf(const StudentReport& report) {
    // Declared outside the block because the PDF is complete only once the painter, the writer and
    // the buffer are destroyed, in that order, at the block's end.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(72); // one unit a point: lengths and font sizes alike
        writer.setTitle(QStringLiteral("Bilan de ") + qs(report.name));
        writer.setCreator(QStringLiteral("Velora Zivov"));
        ReportPainter page(writer);
        page.title(QStringLiteral("Bilan de ") + qs(report.name));
        QStringList classes;
        for (const std::string& c : report.classes) {
            classes << qs(c);
        }
        page.text(QStringLiteral("Élève : ") + qs(report.name));
        page.text(QStringLiteral("Classe : ") + (classes.isEmpty() ? QStringLiteral("—") : classes.join(u", ")));
        page.text(QStringLiteral("Période : du %1 au %2").arg(qs(report.first_day), qs(report.last_day)));
        page.text(QStringLiteral("Dictées corrigées : %1").arg(report.results.size()));

        page.heading(QStringLiteral("Scores au fil du temps"));
        page.chart(report);

        page.heading(QStringLiteral("Résultats"));
        std::vector<QStringList> rows;
        for (const StudentReport::Entry& e : report.results) {
            // A first try of 65 and a second of 80 read "65% → 80%"; with no second try, "65%";
            // with no score at all, the cell is empty.
            QString score = e.score ? QString::number(*e.score) + u'%' : QString();
            if (e.second_score) {
                score += QStringLiteral(" → %1%").arg(*e.second_score); // the second try beside
            }
            // Mistakes over words, such as "3/120"; an unknown side is left blank, as in "/120".
            rows.push_back({qs(e.date_text), qs(e.dictation), score,
                            count_or_blank(e.mistakes) + u'/' + count_or_blank(e.word_count)});
        }
        page.table(
            {QStringLiteral("Date"), QStringLiteral("Dictée"), QStringLiteral("Score"), QStringLiteral("Erreurs")},
            {0.22, 0.46, 0.18, 0.14}, rows);

        page.heading(QStringLiteral("Erreurs par catégorie"));
        if (report.categories.empty()) {
            page.text(QStringLiteral("Aucune erreur enregistrée."));
        } else {
            std::vector<QStringList> counts;
            for (const CategoryCount& c : report.categories) {
                counts.push_back({qs(c.label), QString::number(c.count)});
            }
            page.table({QStringLiteral("Catégorie"), QStringLiteral("Nombre")}, {0.7, 0.3}, counts);
        }
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void write_student_report_pdf(const StudentReport& report, const std::filesystem::path& target) {
    // Rendered in full before the target is touched, so a failure while drawing leaves the disk as
    // it was.
    const std::string bytes = student_report_pdf(report);
    try {
        AtomicFile file(target);
        file.write(bytes);
        file.commit();
    } catch (const AtomicFileError& e) {
        throw ReportWriteError(e.what());
    }
}

} // namespace velora
