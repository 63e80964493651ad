// Keeps the runtime archive non-empty while its services are being written.
