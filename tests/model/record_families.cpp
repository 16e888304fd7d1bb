/*
 * Runs JSON values through the fromJson and toJson of many model types behind one uniform
 * interface. A table pairs each family's name and reader with a function that makes a sample of
 * its own form. Callers get the list from all(), ask ownForm for a matching sample, or hand raw
 * bytes to readEverything, which tries all readers in turn. A model's TypeError counts as a valid
 * refusal; other exceptions pass through to the caller.
 */
#include "record_families.h"

#include "model/cart_item_model.h"
#include "model/category_model.h"
#include "model/customer_details_model.h"
#include "model/item_model.h"
#include "model/load_cart_details_model.h"
#include "model/merchant_info/merchant_info.h"
#include "model/offline_sync/offline_sync_order_item_model.h"
#include "model/offline_sync/offline_sync_order_model.h"
#include "model/order_data_model.h"
#include "model/order_raw_data.h"
#include "model/order_total_model.h"
#include "model/orders_model.h"
#include "model/payment_option_model.h"
#include "model/pdf_models/printer_soft_settings.h"
#include "model/phone_customer_offline_model.h"
#include "model/pos_settings_model.h"
#include "model/split_payment/split_payment_record.h"
#include "model/table_details_model.h"
#include "model/user_details_model.h"
#include "model/voucher/redeem_points_model.h"
#include "model/voucher/voucher_model.h"
#include "utils/bounded_json.h"

#include <array>

namespace recordfamilies {

namespace {

template <class Record> QString readAs(const model::Json& value) {
    try {
        // A successful read is also written back, so a record that can be read but not serialized
        // shows up here too.
        const Record record = Record::fromJson(value);
        const model::Json written = record.toJson();
        // The dump is what the till stores and sends; it must come out whatever was read.
        (void)written.dump(-1, ' ', false, model::Json::error_handler_t::replace);
        // Reached only when reading, toJson and dump have all finished.
        return QStringLiteral("read");
    } catch (const model::TypeError&) {
        return QStringLiteral("refused");
    }
}

template <class Record> model::Json defaultForm() {
    // Needs a default constructor; the result has the shape that the type itself writes, which
    // makes it a natural starting point for input.
    return Record().toJson();
}

QString readCarouselOptions(const model::Json& value) {
    // The options' reader never refuses; the texts it makes are what the screens show.
    for (const auto& option : model::CarouselOptionModel::parseList(value))
        (void)option.label.size();
    (void)model::CarouselOptionModel::fromJson(value);
    return QStringLiteral("read");
}

// Keeps the sample maker beside the public Family, which is what callers see.
struct Entry {
    Family family;
    model::Json (*form)();
};

// The bare type name becomes the family's name, while the model namespace is added for the
// templates. The flag is taken as given and not checked here.
#define POS_FAMILY(Type, neverThrows)                                                              \
    Entry {                                                                                        \
        Family{#Type, &readAs<model::Type>, neverThrows}, &defaultForm<model::Type>                \
    }

const std::array kEntries = {
    POS_FAMILY(PhoneCustomerOfflineModel, false),
    POS_FAMILY(OfflineSyncOrderModel, false),
    POS_FAMILY(OfflineSyncOrderItemModel, false),
    POS_FAMILY(VoucherModel, false),
    POS_FAMILY(RedeemPointsModel, false),
    POS_FAMILY(RedeemPointsModelOfflineCashierOnly, false),
    POS_FAMILY(CategoryModel, false),
    POS_FAMILY(CategoryWithItemCount, false),
    POS_FAMILY(CustomerDetailsModel, false),
    POS_FAMILY(OrderData, false),
    POS_FAMILY(AddonSubItem, false),
    POS_FAMILY(OrderDetailSubItem, false),
    POS_FAMILY(OrderDetailItem, false),
    POS_FAMILY(OrderDetail, false),
    POS_FAMILY(TaxModel, false),
    POS_FAMILY(TotalDetails, false),
    POS_FAMILY(OrderDataModel, false),
    POS_FAMILY(OnlineCartTotal, false),
    POS_FAMILY(OrderTotalModel, false),
    POS_FAMILY(UserDetailsModel, false),
    POS_FAMILY(OrdersModel, false),
    POS_FAMILY(PosSettingsModel, true),
    POS_FAMILY(TableDetailsModel, false),
    POS_FAMILY(PaymentOptionModel, false),
    POS_FAMILY(Price, false),
    POS_FAMILY(AddonItemSubItem, false),
    POS_FAMILY(AddonItem, false),
    POS_FAMILY(ItemDetailsModel, false),
    POS_FAMILY(ItemModel, false),
    POS_FAMILY(Data, false),
    POS_FAMILY(CheckoutStats, false),
    POS_FAMILY(Services, false),
    POS_FAMILY(OnlineCartSubItem, false),
    POS_FAMILY(OnlineCartItem, false),
    POS_FAMILY(OnlineCartDetails, false),
    POS_FAMILY(LoadCartData, false),
    POS_FAMILY(LoadCartDetailsModel, false),
    POS_FAMILY(CartItem, false),
    POS_FAMILY(PrinterSoftSettings, false),
    POS_FAMILY(OpeningHour, false),
    POS_FAMILY(PaymentList, false),
    POS_FAMILY(Ratings, false),
    POS_FAMILY(MerchantInfo, false),
    POS_FAMILY(SplitPaymentRecord, false),
    Entry{Family{"CarouselOptionModel", &readCarouselOptions, true},
          [] {
              // The options are read as a list, so the sample is an array with one option and not
              // a single object.
              return model::Json::array({{{"value", "1"}, {"label", "Ready"}}});
          }},
};

#undef POS_FAMILY

// Built from kEntries, so a new record needs only its line there. It must stay below that table,
// since objects in one source file are initialized in order of definition.
const std::array<Family, kEntries.size()> kFamilies = [] {
    std::array<Family, kEntries.size()> out{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        out[i] = kEntries[i].family;
    return out;
}();

} // namespace

std::span<const Family> all() {
    // The span refers to a static array and stays valid while the program runs.
    return kFamilies;
}

model::Json ownForm(const Family& family) {
    // The families from all() are copies, so their addresses differ from those in kEntries and the
    // match is made by name. QByteArray makes that a comparison of text, not of pointers.
    for (const auto& entry : kEntries)
        if (&entry.family == &family || QByteArray(entry.family.name) == family.name)
            return entry.form();
    // An unknown name gives an empty object, not an error.
    return model::Json::object();
}

void readEverything(std::string_view bytes) {
    const std::optional<model::Json> value = boundedjson::parse(bytes);
    // Bytes that don't parse skip the families but still reach parseJsonDetails below, which takes
    // the text itself.
    if (value) {
        for (const Family& family : all())
            (void)family.read(*value);
    }
    // The stored cart lines arrive as a JSON text inside a record.
    try {
        (void)model::parseJsonDetails(model::toQString(std::string(bytes)));
    } catch (const model::TypeError&) {
    }
}

} // namespace recordfamilies
