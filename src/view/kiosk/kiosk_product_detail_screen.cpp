/*
 * Shows one menu item on a full kiosk page, with a titled bar above and the product choices
 * centred below. The bar and the ProductDetailsHost get the same close callback, which ends in the
 * shell's popPage, so both ways out remove this page in the same manner. The choices themselves
 * are handled by the host from the order, catalogue and feedback objects passed to it.
 */
#include "view/kiosk/kiosk_product_detail_screen.h"

#include "constants/constant_colors.h"
#include "view/kiosk/kiosk_app_root.h"
#include "view/kiosk/kiosk_page_bar.h"
#include "view/product/product_details.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace view {

namespace {
constexpr int kDetailsMaxWidth = 700;
constexpr quint32 kNotesGrey = 0xFFF5F5F5;
} // namespace

KioskProductDetailScreen::KioskProductDetailScreen(KioskAppRoot* shell, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell) {
    setObjectName(QStringLiteral("kioskProductPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#kioskProductPage { background: white; }"));
    const KioskDeps& deps = shell->deps();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<KioskProductDetailScreen> self(this);
    // Both receivers keep this callback, so it holds a guarded pointer: a call after the page is
    // destroyed does nothing.
    const auto close = [self] {
        if (self)
            self->close();
    };
    m_bar = new KioskPageBar(QStringLiteral("PRODUCT DETAIL"), close, deps, shell->onExit());
    column->addWidget(m_bar);

    ProductDetailsOptions options;
    options.notesFieldColor = kNotesGrey;
    options.notesMaxLines = 4;
    // One column at most 700 wide: the dialog's two columns would be cramped in it.
    const ProductDetails::Layout layout = ProductDetails::Layout::phone;
    m_host =
        new ProductDetailsHost(ProductDetailsDeps{deps.order, deps.catalogue, deps.feedback, this},
                               layout, close, options);
    m_host->setMaximumWidth(kDetailsMaxWidth);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    // The page grows first, up to its readable width; only what is left goes to the sides.
    centred->addStretch();
    centred->addWidget(m_host, 1);
    centred->addStretch();
    column->addLayout(centred, 1);
}

// Names this page to the shell instead of asking for the top one to be closed. Without a shell
// there is nothing to leave.
void KioskProductDetailScreen::close() {
    if (m_shell)
        m_shell->popPage(this);
}

} // namespace view

#include "moc_kiosk_product_detail_screen.cpp"
