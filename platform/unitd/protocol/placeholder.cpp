// Replaced by the protocol table.
