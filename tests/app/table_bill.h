#pragma once

// Table 3's bill, taken over from the drawer's Table orders as a cashier does: the back end's
// answers for the table and its bill, the table tapped, and Proceed.
#include "providers/order/order_provider_internal.h"
#include "split_root.h"
#include "till_pages.h"
#include "view/table/active_orders_page.h"

namespace splitapp {

// Table 3's bill as the back end answers it, under the cart id "srv-9": `lines` lines of 30.00.
inline FakeReply table3Bill(int lines) {
    testsupport::FakeJson items = testsupport::FakeJson::array();
    for (int i = 0; i < lines; ++i) {
        testsupport::FakeJson line = testsupport::FakeJson::object();
        line["item_id"] = std::to_string(31 + i);
        line["row_id"] = std::to_string(i);
        line["item_name"] = "Dish " + std::to_string(31 + i);
        line["qty"] = 1;
        line["normal_price"] = 30;
        line["discounted_price"] = 30;
        line["category_id"] = "7";
        line["sub_item"] = testsupport::FakeJson::array();
        items.push_back(line);
    }
    const double total = 30.0 * lines;
    testsupport::FakeJson totals = testsupport::FakeJson::parse(
        R"({"taxable_total":0,"delivery_charges":0,"tax":"0","tax_label":"GST","tax_amt":"0",)"
        R"("curr":"&#36;","mid":"9","discounted_amount":0,"merchant_discount_amount":0,)"
        R"("merchant_packaging_charge":0,"less_voucher":0,"voucher_type":"","tips":"0",)"
        R"("tips_percent":"0","cart_tip_percentage":"0","pts_redeem_amt":0,"voucher_value":"",)"
        R"("voucher_types":"","calculation_method":1,"pts_redeem_amt_orig":0,)"
        R"("less_voucher_orig":0,"service_fee":0})");
    totals["subtotal"] = total;
    totals["total"] = total;
    testsupport::FakeJson details = testsupport::FakeJson::object();
    details["cart_id"] = "srv-9";
    details["data"] = testsupport::FakeJson::object();
    details["data"]["item"] = items;
    details["data"]["total"] = totals;
    testsupport::FakeJson cartDetails = cart::emptyCartDetails().toJson();
    cartDetails["table_number"] = "3";
    details["cart_details"] = cartDetails;
    return FakeReply::envelope(1, QStringLiteral("ok"), details);
}

// The drawer's Table orders as the root builds it, with table 3's bill open on it.
inline view::ActiveOrdersPage* openTable3OnTableOrders(SplitRoot& r) {
    view::ActiveOrdersPage* page = apptest::tapTableOnTableOrders(*r.root, QStringLiteral("3"));
    if (!page)
        return nullptr;
    (void)QTest::qWaitFor(
        [&] { return page->checkoutButton() && page->checkoutButton()->isEnabled(); }, 5000);
    SplitRoot::settle();
    return page;
}

// Table 3 listed with its three-line bill (90.00), opened on Table orders and taken over with
// Proceed; false when a step of it did not come.
inline bool takeOverTable3(SplitRoot& r) {
    testsupport::FakeJson table = {{"id", "3"},
                                   {"m_id", "9"},
                                   {"m_user_id", "3"},
                                   {"name", "Table 3"},
                                   {"date_created", "2026-01-01"}};
    r.backend.setReply("POST", "/ActiveTables",
                       FakeReply::envelope(1, QString(),
                                           testsupport::FakeJson{
                                               {"tables", testsupport::FakeJson::array({table})}}));
    r.backend.setReply("POST", "/loadCart_cashier", table3Bill(3));
    r.backend.setReply("POST", "/loadCart", table3Bill(3));
    view::ActiveOrdersPage* page = openTable3OnTableOrders(r);
    if (!page)
        return false;
    QPointer<QWidget> opened(page);
    if (!QTest::qWaitFor(
            [&] {
                return page->checkoutButton()->text() == QLatin1String("Proceed") &&
                       page->checkoutButton()->isEnabled();
            },
            5000))
        return false;
    QTest::mouseClick(page->checkoutButton(), Qt::LeftButton);
    const bool taken = QTest::qWaitFor(
        [&] {
            return r.order().onlineCartItems().size() == 3 &&
                   r.root->navigator().currentPage() != opened;
        },
        5000);
    SplitRoot::settle();
    return taken;
}

} // namespace splitapp
