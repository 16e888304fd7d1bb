// Anchor translation unit: pos_ui is the union of the screen libraries.
