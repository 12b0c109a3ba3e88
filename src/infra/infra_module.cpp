// Placeholder so the infrastructure library has a translation unit until its services land.
