#pragma once

#include "model/item_model.h"
#include "view/home/home_deps.h"

class QWidget;

namespace view {

class MySearchBar;

// The item a cell shows: a search result while searching, else an item of the selected
// category; none for a placeholder or an index out of range.
const model::ItemModel* homeItemAt(const HomeDeps& deps, int index);

// A tap on an item of the product grid or the compact list: in "Click to Add" mode the one-tap
// add (dropped without a word while an add runs or waits), else the product details of the item
// (a search result under its own category), as a page in a phone-size window.
void tapHomeItem(const HomeDeps& deps, QWidget* context, QWidget* homeContext,
                 const model::ItemModel& item, bool phone);

// The product search field: a non-empty text searches the order category in force, an empty one
// ends the search; the clear icon plays the button sound, ends the search and empties the field.
MySearchBar* makeProductSearchBar(const HomeDeps& deps, QWidget* parent);

} // namespace view
