// Keeps the dictionary archive non-empty while its files are being declared.
