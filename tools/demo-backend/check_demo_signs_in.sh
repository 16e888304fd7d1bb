#!/usr/bin/env bash
# The demo, run as scripts/demo runs it headless, must get from an empty till to signed in, walk
# the home, printing, checkout dialogs, printer pages and logout, and leave a picture of each
# screen; the sample order, a table ticket and the test ticket must reach the demo printer.
# Usage: check_demo_signs_in.sh <mirtavo-pos-demo> <shots dir>
set -euo pipefail
app="$1"
shots="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
rm -rf "$shots"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
  timeout 200 "$app" --auto-sign-in --screenshots="$shots" --quit-when-done
for shot in 1-merchant-key.png 2-login.png 3-signed-in.png home-desktop.png home-phone.png \
  home-category.png home-search.png details-sized-desktop.png details-sized-phone.png \
  details-variable.png home-added.png home-takeaway.png home-compact.png \
  add-printer-desktop.png add-printer-phone.png saved-printers-desktop.png saved-printers-phone.png \
  printer-settings-dialog-desktop.png receipt-print-settings-desktop.png \
  receipt-print-settings-phone.png print-test-ticket.txt \
  drawer-desktop.png drawer-phone.png logout-refused.png logged-out.png \
  print-receipt.txt print-docket.txt print-ticket.txt send-to-printer-desktop.png \
  send-to-printer-phone.png payment-online-desktop.png payment-online-phone.png \
  payment-windcave-desktop.png payment-windcave-phone.png payment-queued-desktop.png \
  payment-queued-phone.png success-desktop.png success-phone.png email-error-desktop.png \
  email-error-phone.png customer-form-desktop.png customer-form-phone.png fast-order-desktop.png \
  fast-order-phone.png payment-methods-desktop.png payment-methods-phone.png \
  order-placed-desktop.png order-placed-phone.png order-queued-desktop.png order-queued-phone.png \
  cart-empty-1280.png cart-empty-400.png cart-cashier-1280.png cart-cashier-400.png \
  cart-waiter-1280.png cart-waiter-400.png dialog-save-1280.png dialog-save-400.png \
  dialog-reset-1280.png dialog-reset-400.png dialog-price-override-1280.png \
  dialog-price-override-400.png dialog-clear-1280.png dialog-clear-400.png \
  dialog-select-table-1280.png dialog-select-table-400.png dialog-message-1280.png \
  dialog-message-400.png \
  card-window.png card-paid-desktop.png card-declined-desktop.png card-declined-phone.png; do
  if [ ! -s "$shots/$shot" ]; then
    echo "check_demo_signs_in: $shot was not saved" >&2
    exit 1
  fi
done
for shot in voucher-applied-desktop.png voucher-applied-phone.png points-redeemed-desktop.png \
  points-redeemed-phone.png settings-desktop.png settings-phone.png \
  initial-sync-progress-desktop.png initial-sync-progress-phone.png \
  initial-sync-locked-desktop.png initial-sync-locked-phone.png \
  offline-orders-desktop.png offline-orders-phone.png \
  offline-order-details-desktop.png offline-order-details-phone.png pending-carts-desktop.png \
  pending-carts-phone.png \
  retail-empty-1280.png retail-empty-1024.png retail-lines-1280.png retail-lines-1024.png \
  retail-results-1280.png retail-results-1024.png retail-not-found-1280.png \
  retail-not-found-1024.png; do
  if [ ! -s "$shots/$shot" ]; then
    echo "check_demo_signs_in: $shot was not saved" >&2
    exit 1
  fi
done
