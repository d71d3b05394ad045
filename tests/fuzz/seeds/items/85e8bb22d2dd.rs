#[derive(TypedPath)]
#[typed_path("/", rejection(::errors::Wrapped<E>))] struct Root;
