// Finds the article of the page shown and cleans it, in the reader's own script world: the page's
// scripts cannot see this world, and what they change in theirs (Node.prototype, JSON,
// Array.prototype) does not reach it. Readability works on a clone, so the page stays as it was.
// The answer is a JSON text: the article, or {"error": REASON}.
(() => {
    const maximumElements = 30000;
    const maximumTextLength = 4 * 1024 * 1024;
    const root = document.documentElement;
    if (!root)
        return JSON.stringify({ error: 'empty' });
    if (document.getElementsByTagName('*').length > maximumElements)
        return JSON.stringify({ error: 'too-large' });
    if ((root.textContent || '').length > maximumTextLength)
        return JSON.stringify({ error: 'too-large' });
    let article;
    try {
        article = new Readability(document.cloneNode(true), { maxElemsToParse: maximumElements }).parse();
    } catch (error) {
        return JSON.stringify({ error: 'failed' });
    }
    if (!article || !article.content)
        return JSON.stringify({ error: 'no-article' });
    // What the reader shows runs nothing: no scripts, handlers, frames, plugins, forms, SVG or
    // MathML, no styles of the page, and links and images only to web addresses.
    const content = DOMPurify.sanitize(article.content, {
        USE_PROFILES: { html: true },
        FORBID_TAGS: ['style', 'link', 'meta', 'base', 'form', 'input', 'button', 'select', 'textarea',
                      'iframe', 'frame', 'frameset', 'object', 'embed', 'audio', 'video', 'source',
                      'track', 'template', 'noscript', 'dialog'],
        FORBID_ATTR: ['style', 'class', 'id', 'srcset', 'sizes', 'target', 'ping', 'action',
                      'formaction', 'background', 'poster'],
        ALLOWED_URI_REGEXP: /^(?:https?:|mailto:|#)/i,
    });
    const text = (article.textContent || '').trim();
    const words = text ? text.split(/\s+/).length : 0;
    return JSON.stringify({
        title: article.title || document.title || '',
        byline: article.byline || '',
        siteName: article.siteName || '',
        lang: article.lang || '',
        dir: article.dir || '',
        words: words,
        content: content,
    });
})()
