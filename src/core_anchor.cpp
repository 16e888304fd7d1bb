// Anchor translation unit: pos_core is the union of the area libraries.
