// The ZIP member reader's portable core comes here.
