// Whether the page shown looks like an article, asked in the reader's script world.
isProbablyReaderable(document)
