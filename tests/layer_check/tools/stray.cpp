// Wrong: a file outside every layer.
