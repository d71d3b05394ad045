//! The core's output back into a host stream, in one pass, checking every
//! record first: a bad record becomes an error, never a panic in the host's
//! constructors. The one exception is a plan's words, which the core admits
//! only as plain ASCII identifiers: they go to the host's constructors as
//! they stand (a fault of ours there would still end as the caught panic's
//! internal error, not a crash).
//!
//! Each call into the host's token API is a round trip into the compiler, and
//! this code runs unoptimised in users' debug builds, so the work per record
//! is kept small: a plan's runs of call-site tokens are lexed by the host in
//! one call each, and output tokens that copy an input token are the host's
//! own objects, cloned, and each identifier text is made once and cloned
//! with each use's span.

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use super::flat::Flat;
use super::records::{
    delimiter, zelk_token, KIND_GROUP, KIND_IDENT, KIND_INPUT, KIND_LITERAL, KIND_PUNCT, KIND_RUN,
    KIND_WORD, KIND_WORD_USE,
};

/// A group being rebuilt: its trees so far, and the streams they were cut
/// into where a run came between.
struct Open {
    delim: Delimiter,
    span: Span,
    end: usize,
    trees: Vec<TokenTree>,
    pieces: Vec<TokenStream>,
}

impl Open {
    /// `records` bounds the group's trees (its records, nested ones too), so
    /// the trees never move as they are pushed.
    fn new(delim: Delimiter, span: Span, end: usize, records: usize) -> Open {
        Open {
            delim,
            span,
            end,
            trees: Vec::with_capacity(records),
            pieces: Vec::new(),
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.pieces.push(trees.into_iter().collect());
        }
        self.pieces.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.pieces.is_empty() {
            return self.trees.into_iter().collect();
        }
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.pieces.push(trees.into_iter().collect());
        }
        self.pieces.into_iter().collect()
    }
}

pub fn rebuild(tokens: &[zelk_token], text: &[u8], input: &Flat) -> Result<TokenStream, String> {
    // Written for an unoptimised build: built-in slice indexing (no calls),
    // one UTF-8 check of the whole arena, text sliced only where a record
    // needs it, and the innermost open group in a local.
    let text = std::str::from_utf8(text).map_err(|_| "token text is not UTF-8".to_owned())?;
    let bytes = text.as_bytes();
    let spans = &input.spans[..];
    // The plan's identifiers, each checked and made once; they end the plan.
    let mut count = tokens.len();
    while count > 0 && tokens[count - 1].kind == KIND_WORD {
        count -= 1;
    }
    let mut made: Vec<Ident> = Vec::new();
    let mut index = count;
    while index < tokens.len() {
        let token = &tokens[index];
        index += 1;
        if token.end as usize != index {
            return Err(format!("bad end at token {}", index - 1));
        }
        // The core checked that each word is a plain ASCII identifier (and
        // can be raw where it is), so the host's constructors take it.
        let name = token_text(text, token, index - 1)?;
        let call_site = Span::call_site();
        made.push(if token.raw != 0 {
            Ident::new_raw(name, call_site)
        } else {
            Ident::new(name, call_site)
        });
    }
    let mut index = 0;
    let words = &made[..];
    let mut parents: Vec<Open> = Vec::new();
    let mut open = Open::new(Delimiter::None, Span::call_site(), count, count);
    while index < count {
        let token = &tokens[index];
        index += 1;
        let handle = token.span as usize;
        if token.kind != KIND_RUN && token.kind != KIND_INPUT && handle >= spans.len() {
            return Err(format!("span handle {handle} out of range"));
        }
        if token.kind != KIND_GROUP && token.end as usize != index {
            return Err(format!("bad end at token {}", index - 1));
        }
        match token.kind {
            KIND_WORD_USE => {
                let word = token.text_offset as usize;
                if word >= words.len() {
                    return Err(format!("word {word} out of range"));
                }
                let mut ident = words[word].clone();
                ident.set_span(spans[handle]);
                open.trees.push(TokenTree::Ident(ident));
            }
            KIND_PUNCT => {
                let at = token.text_offset as usize;
                if token.text_length != 1 || at >= bytes.len() || !PUNCT[bytes[at] as usize] {
                    return Err(format!("bad punctuation at token {}", index - 1));
                }
                let spacing = match token.spacing {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => return Err(format!("bad spacing {other}")),
                };
                let mut punct = Punct::new(bytes[at] as char, spacing);
                punct.set_span(spans[handle]);
                open.trees.push(TokenTree::Punct(punct));
            }
            KIND_INPUT => match input.trees.get(token.text_offset as usize) {
                Some(
                    tree @ (TokenTree::Ident(_) | TokenTree::Punct(_) | TokenTree::Literal(_)),
                ) => open.trees.push(tree.clone()),
                _ => return Err(format!("input tree {} cannot be reused", token.text_offset)),
            },
            KIND_RUN => {
                let run = token_text(text, token, index - 1)?;
                match TokenStream::from_str(run) {
                    Ok(stream) => open.push_stream(stream),
                    Err(_) => return Err(format!("bad token run `{run}`")),
                }
            }
            KIND_GROUP => {
                let end = token.end as usize;
                if end < index || end > open.end {
                    return Err(format!(
                        "group end {end} out of place at token {}",
                        index - 1
                    ));
                }
                let Some(delim) = delimiter(token.delim) else {
                    return Err(format!("bad delimiter {}", token.delim));
                };
                let inner = Open::new(delim, spans[handle], end, end - index);
                parents.push(std::mem::replace(&mut open, inner));
            }
            KIND_IDENT => {
                let name = token_text(text, token, index - 1)?;
                let ident = make_ident(name, token.raw != 0, spans[handle], token.span, input)?;
                open.trees.push(TokenTree::Ident(ident));
            }
            KIND_LITERAL => {
                let source = token_text(text, token, index - 1)?;
                let Ok(mut literal) = Literal::from_str(source) else {
                    return Err(format!("bad literal `{source}`"));
                };
                literal.set_span(spans[handle]);
                open.trees.push(TokenTree::Literal(literal));
            }
            other => return Err(format!("bad token kind {other}")),
        }
        while open.end == index {
            let Some(parent) = parents.pop() else { break };
            let done = std::mem::replace(&mut open, parent);
            let (delim, span) = (done.delim, done.span);
            let mut group = Group::new(delim, done.finish());
            group.set_span(span);
            open.trees.push(TokenTree::Group(group));
        }
    }
    if !parents.is_empty() {
        return Err("unclosed group".to_owned());
    }
    Ok(open.finish())
}

/// The text of record `at`, checked against the arena.
fn token_text<'a>(text: &'a str, token: &zelk_token, at: usize) -> Result<&'a str, String> {
    let start = token.text_offset as usize;
    let end = start.saturating_add(token.text_length as usize);
    text.get(start..end)
        .ok_or_else(|| format!("token text out of range at token {at}"))
}

/// The characters a punctuation record may hold, by byte (a static: a
/// constant array is copied onto the stack at each use in unoptimised code).
static PUNCT: [bool; 256] = {
    let mut table = [false; 256];
    let mut b = 0;
    while b < 256 {
        table[b] = is_punct_byte(b as u8);
        b += 1;
    }
    table
};

const fn is_punct_byte(b: u8) -> bool {
    matches!(
        b,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// `Ident::new` panics on text that is not an identifier, so check first.
/// `$crate` (from a `macro_rules!` expansion) cannot be made anew on every
/// host, so it is the input's own identifier, cloned.
fn make_ident(
    name: &str,
    raw: bool,
    span: Span,
    handle: u32,
    input: &Flat,
) -> Result<Ident, String> {
    let bad = || format!("bad identifier `{}{name}`", if raw { "r#" } else { "" });
    if name == "$crate" && !raw {
        let owner = input.owner_of_span(handle);
        return match owner.and_then(|index| input.trees.get(index)) {
            Some(TokenTree::Ident(ident)) if ident.to_string() == name => Ok(ident.clone()),
            _ => Err(bad()),
        };
    }
    if raw && matches!(name, "_" | "crate" | "self" | "super" | "Self") {
        return Err(bad());
    }
    // A plain loop: this runs unoptimised in users' debug builds, where
    // iterator adapters cost many times more per byte.
    let bytes = name.as_bytes();
    let mut valid = matches!(bytes.first(), Some(b'a'..=b'z' | b'A'..=b'Z' | b'_'));
    let mut ascii = true;
    let mut i = 1;
    while i < bytes.len() {
        let b = bytes[i];
        ascii &= b.is_ascii();
        valid &= matches!(b, b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_');
        i += 1;
    }
    if ascii && bytes.first().is_some_and(u8::is_ascii) {
        if !valid {
            return Err(bad());
        }
        return Ok(if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        });
    }
    // Non-ASCII: let the host's lexer judge, and keep what it made.
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = TokenStream::from_str(&source)
        .map_err(|_| bad())?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == source => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(bad()),
    }
}

/// Compares two streams as far as a proc macro can observe them: kinds,
/// texts, spacing, delimiters, and every span (position and hygiene, as the
/// host's debug form of a span shows both), then the host's rendering.
/// Returns the number of trees compared, or the first difference.
pub fn compare(a: &TokenStream, b: &TokenStream) -> Result<usize, String> {
    let span = |s: Span| format!("{s:?}");
    let mut count = 0;
    let mut stack = vec![(a.clone().into_iter(), b.clone().into_iter())];
    while let Some((left, right)) = stack.last_mut() {
        let (x, y) = match (left.next(), right.next()) {
            (None, None) => {
                stack.pop();
                continue;
            }
            (Some(x), Some(y)) => (x, y),
            (x, y) => return Err(format!("tree {count}: {x:?} against {y:?}")),
        };
        count += 1;
        let same = match (&x, &y) {
            (TokenTree::Group(g), TokenTree::Group(h)) => {
                let same = g.delimiter() == h.delimiter()
                    && span(g.span_open()) == span(h.span_open())
                    && span(g.span_close()) == span(h.span_close());
                stack.push((g.stream().into_iter(), h.stream().into_iter()));
                same
            }
            (TokenTree::Ident(i), TokenTree::Ident(j)) => i.to_string() == j.to_string(),
            (TokenTree::Punct(p), TokenTree::Punct(q)) => {
                p.as_char() == q.as_char() && p.spacing() == q.spacing()
            }
            (TokenTree::Literal(l), TokenTree::Literal(m)) => l.to_string() == m.to_string(),
            _ => false,
        };
        if !same || span(x.span()) != span(y.span()) {
            if let (TokenTree::Group(g), TokenTree::Group(h)) = (&x, &y) {
                return Err(format!(
                    "tree {count}: group {:?} {:?} against {:?} {:?}",
                    g.span_open(),
                    g.span_close(),
                    h.span_open(),
                    h.span_close()
                ));
            }
            return Err(format!("tree {count}: {x:?} against {y:?}"));
        }
    }
    if a.to_string() != b.to_string() {
        return Err(format!("rendering `{a}` against `{b}`"));
    }
    Ok(count)
}
